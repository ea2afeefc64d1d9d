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
class AppConfig:
    memory: MemoryConfig = field(default_factory=MemoryConfig)
    smtp: SmtpConfig = field(default_factory=SmtpConfig)


@dataclass
class ConfigManager:
    config: AppConfig = field(default_factory=AppConfig)


_manager = ConfigManager()


def get_config() -> ConfigManager:
    return _manager
