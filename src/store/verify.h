// Checks a table against its own header and its index files against the table:
// what `tavlexctl verify` reports.
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace tavlex::store {

// Opens the table shared and checks that its header agrees with the file
// (header and record lengths, the record count against the file size), then
// that each index file is a sound tree holding every record of the table
// exactly once under the key its expression gives, in key order. Each problem
// found is one line in `problems`, naming the file. The result is an error only
// when the table could not be read at all.
Status verify_table(const std::string& table_path, const std::vector<std::string>& index_paths,
                    std::vector<std::string>& problems);

}  // namespace tavlex::store
