"""The host's application configuration: sections that are read by attribute."""

from dataclasses import dataclass, field


@dataclass
class SmtpConfig:
    enabled: bool = False
    provider: str = ""
    smtp_host: str = ""
    smtp_port: int = 587
    smtp_user: str = ""
    smtp_password: str = ""
    smtp_from: str = ""
    use_tls: bool = True
    use_ssl: bool = False


@dataclass
class MemoryConfig:
    max_session: int = 50


@dataclass
class LlmConfig:
    provider: str = "openai"
    api_key: str = ""
    base_url: str = ""
    model: str = ""
    temperature: float = 0.7
    max_tokens: int = 4096
    timeout: int = 60
    max_retries: int = 0
    reasoning: bool = False
    anthropic_api_key: str = ""
    context_window: int = 128_000


@dataclass
class ModelEntry:
    provider: str = ""
    api_key: str = ""
    base_url: str = ""
    model: str = ""
    enabled: bool = True
    is_global_fallback: bool = False


@dataclass
class SearchConfig:
    balance_strategy: str = "round_robin"
    cooldown_seconds: int = 300
    fallback_on_failure: bool = True
    aggregate_results: bool = False
    max_engines_per_query: int = 2
    engine_order: list[str] = field(default_factory=list)
    disabled_engines: list[str] = field(default_factory=list)
    academic_source_order: list[str] = field(default_factory=list)
    disabled_academic_sources: list[str] = field(default_factory=list)


@dataclass
class AppConfig:
    llm: LlmConfig = field(default_factory=LlmConfig)
    models_library: list[ModelEntry] = field(default_factory=list)
    search: SearchConfig = field(default_factory=SearchConfig)
    memory: MemoryConfig = field(default_factory=MemoryConfig)
    smtp: SmtpConfig = field(default_factory=SmtpConfig)


@dataclass
class ConfigManager:
    config: AppConfig = field(default_factory=AppConfig)


_manager = ConfigManager()


def get_config() -> ConfigManager:
    return _manager
