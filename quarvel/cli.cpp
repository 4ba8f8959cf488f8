#include "quarvel/cli.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>
#include <thread>
#include <variant>

#include "host/files.h"
#include "host/rom_window.h"
#include "quarvel/identify.h"
#include "quarvel/make_record.h"
#include "records/signature_db.h"

namespace quarvel {

namespace {

constexpr int status_no_exact_match = 1;
constexpr int status_error = 2;
constexpr const char* database_file_name = "quarvel.dba";

CliOutput failure(std::string message) {
    CliOutput output;
    output.err = "quarvel: " + std::move(message) + "\n";
    output.status = status_error;
    return output;
}

std::string file_name_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void run_on_all_cores(std::size_t count, const std::function<void(std::size_t)>& work,
                      unsigned threads) {
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    std::atomic<std::size_t> next{0};
    auto worker = [&]() {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    if (threads <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

const std::vector<host::LongOption>& cli_long_options() {
    static const std::vector<host::LongOption> options = {
        {"identify", false},   {"json", false}, {"top", true},
        {"make-record", true}, {"key", true},   {"threads", true}};
    return options;
}

CliRequest cli_request(const host::CommandLine& command_line) {
    CliRequest request;
    bool identify = false;
    bool make_record = false;
    bool json = false;
    bool top = false;
    bool threads = false;
    for (const auto& [name, value] : command_line.program_options) {
        if (name == "identify") {
            identify = true;
        } else if (name == "json") {
            json = true;
        } else if (name == "top") {
            top = true;
            int n = -1;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n < 0) {
                request.error = "--top needs a whole number of 0 or more, not \"" + value + "\"";
                return request;
            }
            request.top = n;
        } else if (name == "threads") {
            threads = true;
            unsigned n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size()) {
                request.error =
                    "--threads needs a whole number (0: one per core), not \"" + value + "\"";
                return request;
            }
            request.threads = n;
        } else if (name == "make-record") {
            if (make_record) {
                request.error = "--make-record takes one image";
                return request;
            }
            make_record = true;
            request.make_record_image = value;
        } else if (name == "key") {
            request.key = value;
        }
    }
    if (identify && make_record) {
        request.error = "--identify and --make-record cannot be used together";
    } else if (make_record) {
        request.mode = CliMode::make_record;
        if (json || top || threads) {
            request.error = "--json, --top and --threads belong to --identify";
        } else if (!command_line.operands.empty()) {
            request.error =
                "--make-record takes one image, not also \"" + command_line.operands.front() + "\"";
        }
    } else if (identify) {
        request.mode = CliMode::identify;
        request.json = json;
        request.images = command_line.operands;
        if (request.key) {
            request.error = "--key belongs to --make-record";
        }
    } else if (json || top || threads) {
        request.error = "--json, --top and --threads belong to --identify";
    } else if (request.key) {
        request.error = "--key belongs to --make-record";
    }
    return request;
}

CliOutput run_make_record(const std::string& image_path, const std::optional<std::string>& key) {
    // Only the window and the image's size are needed, so an image of any size, a pipe
    // or an endless device cost no more than the image reader's limit.
    auto image = host::load_rom_image(image_path);
    if (auto* error = std::get_if<std::string>(&image)) {
        return failure(*error);
    }
    const host::RomWindow& window = std::get<host::RomWindow>(image);
    RecordLabels labels;
    labels.key = key ? *key : default_record_key(file_name_of(image_path));
    labels.image_name = file_name_of(image_path);
    if (auto problem = record_key_problem(labels.key)) {
        return failure(*problem);
    }
    std::uint16_t start = image_range_start(window.bytes, window.image_bytes);
    records::SignatureRecord record = make_record(window.bytes, start, labels);
    if (auto writable = records::check_signature_values(record); !writable) {
        return failure(image_path + ": " + writable.error().message);
    }
    CliOutput output;
    output.out = records::format_signature_line(record) + "\r\n";
    return output;
}

CliOutput run_identify(const CliRequest& request, const host::HostSettings& settings) {
    auto database_file = host::read_data_file(database_file_name);
    if (!database_file) {
        return failure("cannot read the database " + database_file.error().message);
    }
    const host::FileText& database = *database_file;
    auto parsed = records::parse_signature_file(database.bytes, database.path.string());
    if (!parsed) {
        return failure("bad database " + parsed.error().message);
    }
    const records::SignatureTable& table = parsed.value();
    // As the menu does: a database without its count line is not a whole one.
    if (auto counted = records::check_count_line(table, database.path.string()); !counted) {
        return failure("bad database " + counted.error().message);
    }

    // No image named: the ROM the interactive program would use.
    std::vector<std::string> images = request.images;
    bool machine_rom = images.empty();
    if (machine_rom) {
        images.push_back(settings.rom_image);
    }
    std::vector<ImageReport> reports(images.size());
    auto identify_one = [&](std::size_t i) {
        auto rom = machine_rom ? host::open_rom_window(images[i]) : host::load_rom_image(images[i]);
        ImageReport& report = reports[i];
        if (auto* error = std::get_if<std::string>(&rom)) {
            report.image = images[i].empty() ? std::string(host::machine_memory_device) : images[i];
            report.error = *error;
            return;
        }
        const host::RomWindow& window = std::get<host::RomWindow>(rom);
        report = identify_image(table, window.bytes, static_cast<std::size_t>(request.top));
        report.image = images[i].empty() ? window.source : images[i];
    };
    run_on_all_cores(images.size(), identify_one, request.threads);

    CliOutput output;
    bool all_exact = true;
    for (const ImageReport& report : reports) {
        if (!report.error.empty()) {
            output.err += "quarvel: " + report.error + "\n";
            output.status = status_error;
        }
        all_exact = all_exact && !report.exact.empty();
    }
    if (output.status == 0 && !all_exact) {
        output.status = status_no_exact_match;
    }
    output.out = request.json ? format_json_report(table, database.path.string(), reports)
                              : format_plain_report(table, reports);
    return output;
}

}  // namespace quarvel
