#include "records/signature_db.h"

namespace records {

const std::array<SignatureField, signature_field_count> signature_fields = {{
    {"pc", &SignatureRecord::pc},
    {"bios_id", &SignatureRecord::bios_id},
    {"source", &SignatureRecord::source},
    {"bios_id_date", &SignatureRecord::bios_id_date},
    {"bios_sig_file", &SignatureRecord::bios_sig_file},
    {"addr_date", &SignatureRecord::addr_date},
    {"date", &SignatureRecord::date},
    {"addr_model", &SignatureRecord::addr_model},
    {"model", &SignatureRecord::model},
    {"addr_part_number", &SignatureRecord::addr_part_number},
    {"part_number", &SignatureRecord::part_number},
    {"addr_compatibility", &SignatureRecord::addr_compatibility},
    {"compatibility", &SignatureRecord::compatibility},
    {"addr_copyright", &SignatureRecord::addr_copyright},
    {"copyright", &SignatureRecord::copyright},
    {"addr_oem_revision", &SignatureRecord::addr_oem_revision},
    {"oem_revision", &SignatureRecord::oem_revision},
    {"addr_crc", &SignatureRecord::addr_crc},
    {"crc", &SignatureRecord::crc},
}};

base::Result<SignatureTable> build_signature_table(const std::vector<Entry>& entries,
                                                   std::string_view file_name) {
    SignatureTable table;
    auto error = [&](const Entry& entry, const std::string& expected) {
        return read_error(file_name, entry.line, expected);
    };
    for (const Entry& entry : entries) {
        if (entry.name == "known_bios") {
            if (entry.args.size() != signature_field_count) {
                return error(entry, "expected known_bios with 19 texts in double quotes, found " +
                                        std::to_string(entry.args.size()) + " arguments");
            }
            SignatureRecord record;
            for (std::size_t i = 0; i < signature_field_count; ++i) {
                const Argument& arg = entry.args[i];
                if (!is_text(arg)) {
                    return error(entry, "expected a text in double quotes as argument " +
                                            std::to_string(i + 1) + " (" +
                                            std::string(signature_fields[i].name) +
                                            ") of known_bios, found " + argument_kind(arg));
                }
                // The file form's limit, which TALVOR keeps too; it also bounds what
                // scoring a record can cost.
                const std::string& value = std::get<std::string>(arg);
                if (value.size() > signature_value_max) {
                    return error(entry, "expected a text of at most 255 characters as argument " +
                                            std::to_string(i + 1) + " (" +
                                            std::string(signature_fields[i].name) +
                                            ") of known_bios, found one of " +
                                            std::to_string(value.size()));
                }
                record.*signature_fields[i].member = value;
            }
            table.records.push_back(std::move(record));
        } else if (entry.name == "bios_count") {
            if (entry.args.size() != 1 || !is_integer(entry.args[0])) {
                return error(entry, "expected bios_count with one decimal integer");
            }
            if (!table.bios_count) {
                table.bios_count = std::get<long long>(entry.args[0]);
            }
        } else {
            return error(entry, "expected a known_bios(...) or bios_count(...) entry, found " +
                                    entry.name + "(...)");
        }
    }
    return table;
}

base::Result<SignatureTable> parse_signature_file(std::string_view text,
                                                  std::string_view file_name) {
    auto entries = read_entries(text, file_name);
    if (!entries) {
        return entries.error();
    }
    return build_signature_table(*entries, file_name);
}

base::Result<void> check_count_line(const SignatureTable& table, std::string_view file_name) {
    if (!table.bios_count) {
        return base::Error{std::string(file_name) +
                           ": the count line bios_count(N) is missing; it must follow the "
                           "last known_bios line"};
    }
    return {};
}

std::vector<const SignatureRecord*> find_by_model(const SignatureTable& table,
                                                  std::string_view model) {
    std::vector<const SignatureRecord*> found;
    for (const SignatureRecord& record : table.records) {
        if (record.model == model) {
            found.push_back(&record);
        }
    }
    return found;
}

const SignatureRecord* find_by_sig_file(const SignatureTable& table, std::string_view sig_file) {
    for (const SignatureRecord& record : table.records) {
        if (record.bios_sig_file == sig_file) {
            return &record;
        }
    }
    return nullptr;
}

std::vector<const SignatureRecord*> find_all_by_sig_file(const SignatureTable& table,
                                                         std::string_view sig_file) {
    std::vector<const SignatureRecord*> found;
    for (const SignatureRecord& record : table.records) {
        if (record.bios_sig_file == sig_file) {
            found.push_back(&record);
        }
    }
    return found;
}

std::string format_signature_line(const SignatureRecord& record) {
    std::string line = "known_bios(";
    for (std::size_t i = 0; i < signature_field_count; ++i) {
        line += i == 0 ? "\"" : "\",\"";
        line += record.*signature_fields[i].member;
    }
    line += "\")";
    return line;
}

base::Result<void> check_signature_values(const SignatureRecord& record) {
    for (const SignatureField& field : signature_fields) {
        const std::string& value = record.*field.member;
        for (char c : value) {
            if (c == '"' || c == '\\' || c == '\0' || c == '\n' || c == '\r' || c == '\x1a') {
                return base::Error{std::string("the ") + std::string(field.name) +
                                   " value holds a character the database file cannot carry"};
            }
        }
        if (value.size() > signature_value_max) {
            return base::Error{std::string("the ") + std::string(field.name) +
                               " value is longer than 255 characters"};
        }
    }
    if (format_signature_line(record).size() > 1024) {
        return base::Error{"the database line would be longer than 1024 characters"};
    }
    return {};
}

}  // namespace records
