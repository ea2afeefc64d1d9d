#include "core/package_doctor/table.hpp"

#include "support/classes.hpp"

namespace orvalle::package_doctor {
namespace {

struct Row {
  const char* import_name;
  const char* pip_name;
  const char* min_version;
  const char* category;
  const char* note = "";
  const char* platform = "all";
};

// Packages are installed and reported in this order.
constexpr Row kRows[] = {
    {"openai", "openai", "1.12.0", "core"},
    {"aiohttp", "aiohttp", "3.9.0", "core"},
    {"requests", "requests", "2.31.0", "core"},
    {"bs4", "beautifulsoup4", "4.12.0", "search"},
    {"PyPDF2", "PyPDF2", "3.0.0", "pdf",
     "Pure Python PDF text extraction (fallback when pdftotext fails)"},
    {"pypdf", "pypdf", "4.0.0", "pdf", "PDF text extraction (PyPDF2 new version, preferred)"},
    {"reportlab", "reportlab", "4.0.0", "pdf", "PDF document generation engine"},
    {"PIL", "Pillow", "10.0.0", "pdf", "Image processing (PDF image insertion, report charts)"},
    {"openpyxl", "openpyxl", "3.1.0", "doc", "Excel (.xlsx) file read and generation"},
    {"docx", "python-docx", "1.1.0", "doc", "Word (.docx) file read and generation"},
    {"pptx", "python-pptx", "0.6.21", "doc", "PowerPoint (.pptx) file read and generation"},
    {"xlrd", "xlrd", "2.0.0", "doc", "Legacy Excel (.xls) file read"},
    {"chardet", "chardet", "5.0.0", "system", "File encoding auto-detection"},
    {"psutil", "psutil", "5.9.0", "system"},
    {"pystray", "pystray", "0.19.5", "tray"},
    {"PIL", "Pillow", "10.0.0", "tray"},
    {"edge_tts", "edge-tts", "6.1.0", "tts"},
    {"torch", "torch", "2.0.0", "vox",
     "PyTorch deep learning framework (required by SenseVoice, CPU version ~200MB)"},
    {"torchaudio", "torchaudio", "2.0.0", "vox",
     "PyTorch audio processing library (required by SenseVoice)"},
    {"funasr", "funasr", "1.1.0", "vox",
     "[v1.18.8] SenseVoice Chinese voice recognition (preferred, Alibaba DAMO Academy)"},
    {"speech_recognition", "SpeechRecognition", "3.10.0", "vox",
     "Online voice recognition (Google API, pure Python no compile needed, Termux compatible)"},
    {"mss", "mss", "9.0.0", "gui", "Cross-platform screenshot library (~1MB)"},
    {"pynput", "pynput", "1.7.6", "gui", "Mouse/keyboard control (~500KB)"},
    {"pygetwindow", "pygetwindow", "0.0.9", "gui", "Window management (Windows/macOS only)",
     "windows_macos"},
};

Value publish_record_type(const Module& module) {
  const Value text = builtin("str");
  return Class(module, "DepInfo")
      .field("import_name", text)
      .field("pip_name", text)
      .field("min_version", text, "")
      .field("category", text, "core")
      .field("platform", text, "all")
      .field("note", text, "")
      .publish();
}

List records_of(const Value& record_type) {
  List records;
  for (const Row& row : kRows) {
    records.append(record_type(row.import_name, row.pip_name, row.min_version, row.category,
                               row.platform, row.note));
  }
  return records;
}

Map system_tool(const char* name, const Text& package, const char* note) {
  const Map commands{{"linux", "sudo apt install " + package},
                     {"macos", "brew install " + package}};
  return {{"name", name}, {"note", note}, {"install", commands}};
}

// For the host to show; nothing here looks for these programs or runs the commands.
List system_tools() {
  return {
      system_tool(
          "ffmpeg", "ffmpeg",
          "FFmpeg multimedia processing tool (required by SenseVoice VOX, for audio format conversion)"),
      system_tool("convert", "imagemagick",
                  "ImageMagick image processing tool (VNC screenshot fallback)")};
}

bool flag(const char* name) { return this_module().attr(name).as<bool>(); }

}  // namespace

void publish_tables(const Module& module) {
  const Text platform = platform_name();
  module.set_attr("IS_MACOS", platform == "darwin");
  module.set_attr("IS_WINDOWS", platform == "win32");
  module.set_attr("IS_LINUX", platform.starts_with("linux"));
  module.set_attr("DEPENDENCIES", records_of(publish_record_type(module)));
  module.set_attr("SYSTEM_TOOLS", system_tools());
}

bool Dependency::applies_here() const {
  return this_module().call("_is_platform_match", record).as<bool>();
}

std::vector<Dependency> dependencies() {
  std::vector<Dependency> rows;
  for (const Value& record : List::from(this_module().attr("DEPENDENCIES"))) {
    const auto field = [&](const char* name) { return record.attr(name).as<Text>(); };
    rows.push_back({record, field("import_name"), field("pip_name"), field("category")});
  }
  return rows;
}

bool is_platform_match(const Value& record) {
  const Value platform = record.attr("platform");
  if (platform == "windows") return flag("IS_WINDOWS");
  if (platform == "macos") return flag("IS_MACOS");
  if (platform == "linux") return flag("IS_LINUX");
  if (platform == "windows_macos") return flag("IS_WINDOWS") || flag("IS_MACOS");
  return platform == "all";
}

Text platform_name() { return library("sys").attr("platform").as<Text>(); }

}  // namespace orvalle::package_doctor
