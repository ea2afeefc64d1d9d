#include "tables/csv_file.hpp"

#include "support/path.hpp"

namespace orvalle::tables {

CsvFile::CsvFile(const Value& path)
    : file_(Path(path).call("open", "encoding"_a = "utf-8-sig", "errors"_a = "replace")),
      close_([this] { file_.call("close"); }) {}

}  // namespace orvalle::tables
