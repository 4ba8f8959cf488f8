/*
 * Turns the words of the command line into a request and carries out the two modes that work
 * without a screen: ranking ROM images against the signature database, and making one new record.
 * cli_request gathers the options first and judges them together afterwards, leaving any problem
 * as text in the request's error. The two run functions print nothing themselves; they hand back
 * their text and exit status in a CliOutput. Identification settles the named files into units,
 * works on those in parallel, each with its own report slot, then builds the output from the
 * finished reports in order.
 */
#include "quarvel/cli.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "base/parallel.h"
#include "host/files.h"
#include "host/rom_window.h"
#include "quarvel/identify.h"
#include "quarvel/make_record.h"
#include "quarvel/rom_facts.h"
#include "quarvel/rom_kind.h"
#include "quarvel/rom_pairing.h"
#include "records/signature_db.h"

namespace quarvel {

namespace {

// For a run in which each ROM could be read but at least one matched no record exactly; an error
// takes precedence over it.
constexpr int status_no_exact_match = 1;
// Stands both for a run that stops at once and for an identify run where one image could not be
// read while the others are still reported.
constexpr int status_error = 2;
constexpr const char* database_file_name = "quarvel.dba";

// The message comes without program name or line end, which are added here; out stays empty, so a
// failed run gives no partial result.
CliOutput failure(std::string message) {
    CliOutput output;
    output.err = "quarvel: " + std::move(message) + "\n";
    output.status = status_error;
    return output;
}

// Splits at "/" alone: "roms/a.bin" gives "a.bin", and a path without a slash comes back whole.
std::string file_name_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The ROM of the files named: one image, or the two halves of a pair in the order that
// makes a system image, `swapped` when that is not the order they were named in.
struct NamedRom {
    host::RomWindow window;
    bool swapped = false;
};

// An empty odd_image is what marks a single image. A pair is loaded in the order named and only
// then put in order, so window.source may be the file that was named second.
base::Result<NamedRom> load_named_rom(const host::RomFiles& files) {
    if (files.odd_image.empty()) {
        auto rom = host::load_rom_image(files.image);
        if (!rom) {
            return rom.error();
        }
        return NamedRom{std::move(rom).value(), false};
    }
    auto rom = host::load_rom_pair(files.image, files.odd_image);
    if (!rom) {
        return rom.error();
    }
    PairOrder order = order_pair(std::move(rom).value());
    return NamedRom{std::move(order.window), order.swapped};
}

// One ROM --identify reports on: an image or a pair, with its window once it is read.
struct NamedUnit {
    ImageReport report;  // the names, how a pair came together, or why it cannot be read
    std::unique_ptr<host::RomWindow> window;  // on the heap: freed whole when done with
    // A system image is read again when its turn comes: only the images that may be
    // halves of a pair are kept while the pairs are found, so that memory does not grow
    // with the number of images.
    bool read_when_identified = false;
};

// A unit without a window: identify_one passes its report on untouched, so the error appears in
// the image's own place among the results.
NamedUnit failed_unit(std::string image, std::string error) {
    NamedUnit unit;
    unit.report.image = std::move(image);
    unit.report.error = std::move(error);
    return unit;
}

NamedUnit pair_unit(host::RomWindow window, Pairing paired, bool swapped) {
    NamedUnit unit;
    unit.report.image = window.source;
    unit.report.odd_image = window.odd_source;
    unit.report.paired = paired;
    unit.report.swapped = swapped;
    // Moved last, because the names above are read out of the same window.
    unit.window = std::make_unique<host::RomWindow>(std::move(window));
    return unit;
}

// A pair that cannot be loaded keeps both names as they were typed, as there is no window to put
// in order; a loaded one takes its names from the ordered window.
NamedUnit named_pair(const std::string& even, const std::string& odd) {
    auto rom = host::load_rom_pair(even, odd);
    if (!rom) {
        NamedUnit unit = failed_unit(even, rom.error().message);
        unit.report.odd_image = odd;
        unit.report.paired = Pairing::given;
        return unit;
    }
    PairOrder order = order_pair(std::move(rom).value());
    return pair_unit(std::move(order.window), Pairing::given, order.swapped);
}

// The ROMs to identify, in the order named: the images, with the two halves of each pair
// found among them as one ROM where the first of them was named; the pairs of
// --interleave; or, when nothing is named, the ROM the interactive program would use.
std::vector<NamedUnit> named_units(const CliRequest& request, const host::HostSettings& settings) {
    std::vector<NamedUnit> units;
    const std::vector<std::string>& images = request.images;
    if (images.empty()) {
        // The odd half alone tells whether the settings name a pair; it must be tested before the
        // single image, which would otherwise be opened without its partner.
        if (!settings.rom_odd_image.empty()) {
            units.push_back(named_pair(settings.rom_image, settings.rom_odd_image));
            return units;
        }
        auto rom = host::open_rom_window({settings.rom_image, ""});
        if (!rom) {
            // With no image in the settings the ROM comes from the machine's memory, so there is
            // no file name to report: the device's name stands in on failure, and the window's own
            // source on success.
            units.push_back(failed_unit(settings.rom_image.empty()
                                            ? std::string(host::machine_memory_device)
                                            : settings.rom_image,
                                        rom.error().message));
            return units;
        }
        NamedUnit unit;
        unit.window = std::make_unique<host::RomWindow>(std::move(rom).value());
        unit.report.image = settings.rom_image.empty() ? unit.window->source : settings.rom_image;
        units.push_back(std::move(unit));
        return units;
    }
    if (request.interleave) {
        // Takes the images two at a time: four of them give the pairs 0 and 1, 2 and 3.
        // cli_request refuses an uneven count, and the bound keeps i + 1 inside the list in any
        // case.
        for (std::size_t i = 0; i + 1 < images.size(); i += 2) {
            units.push_back(named_pair(images[i], images[i + 1]));
        }
        return units;
    }
    // These four lists run parallel to images. After the loop each index is in one of three
    // states: a window kept for pairing, an error text, or read_later set.
    std::vector<std::unique_ptr<host::RomWindow>> windows(images.size());
    std::vector<std::string> errors(images.size());
    // Borrowed pointers into windows, null where an image failed or is a system image. The gaps
    // are kept so that the positions find_pairs returns are positions in images too; the pointers
    // must not be used once the last loop starts moving windows out.
    std::vector<const host::RomWindow*> readable(images.size(), nullptr);
    std::vector<bool> read_later(images.size(), false);
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto rom = host::load_rom_image(images[i]);
        if (!rom) {
            // Kept instead of returned, so that one unreadable file does not stop the others from
            // being identified.
            errors[i] = rom.error().message;
            continue;
        }
        windows[i] = std::make_unique<host::RomWindow>(std::move(rom).value());
        if (rom_kind(windows[i]->bytes) == RomKind::system) {
            windows[i].reset();  // never a half of a pair
            read_later[i] = true;
            continue;
        }
        readable[i] = windows[i].get();
    }
    // The largest size_t, which cannot be a position in the list.
    constexpr std::size_t unpaired = static_cast<std::size_t>(-1);
    std::vector<std::size_t> partner(images.size(), unpaired);
    std::vector<bool> is_even(images.size(), false);
    // Each pair is entered in both directions, while is_even marks one side. An even half at 3
    // with its odd half at 1 gives partner[3] = 1, partner[1] = 3 and is_even[3].
    for (const FoundPair& pair : find_pairs(readable)) {
        partner[pair.even] = pair.odd;
        partner[pair.odd] = pair.even;
        is_even[pair.even] = true;
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (partner[i] != unpaired) {
            // The pair becomes one unit at the lower of its two positions and is passed over at
            // the higher. For halves at 1 (odd) and 3 (even), the unit is made at i = 1 with even
            // = 3 and odd = 1.
            if (partner[i] > i) {
                std::size_t even = is_even[i] ? i : partner[i];
                std::size_t odd = is_even[i] ? partner[i] : i;
                host::RomWindow window = interleaved_window(*windows[even], *windows[odd]);
                window.source = images[even];
                window.odd_source = images[odd];
                // swapped is false whatever order the halves were named in: the user never stated
                // which was even, so there is no wrong order to report.
                units.push_back(pair_unit(std::move(window), Pairing::found, false));
            }
            continue;
        }
        // A system image has no window here although it was read without error; without the second
        // test it would go on as a failure with an empty error text.
        if (windows[i] || read_later[i]) {
            NamedUnit unit;
            unit.report.image = images[i];
            unit.window = std::move(windows[i]);
            unit.read_when_identified = read_later[i];
            units.push_back(std::move(unit));
        } else {
            units.push_back(failed_unit(images[i], errors[i]));
        }
    }
    return units;
}

// The interactive program's words besides options: option letters go to the tail; one
// word that names an existing file is the ROM image, as --rom FILE, unless --rom names
// one already; anything else is refused, naming the word and where it stood.
void read_interactive_words(const host::CommandLine& command_line, CliRequest& request) {
    for (std::size_t i = 0; i < command_line.operands.size(); ++i) {
        const std::string& word = command_line.operands[i];
        std::string place = host::describe_place(command_line.operand_places[i]);
        // Tested before the file system is asked, so a file named "s" is taken as option letters;
        // written "./s" it is not, because of the dot, and can be found as a file.
        if (is_option_letters(word)) {
            request.tail += (request.tail.empty() ? "" : " ") + word;
        } else if (host::names_directory(word)) {
            request.error = "unexpected argument \"" + word + "\" " + place +
                            ": is a directory, not a ROM image";
            return;
        } else if (host::names_existing_file(word)) {
            // Either a --rom option or an earlier word may already have named the image; a second
            // one is refused instead of replacing the first.
            if (command_line.rom_options > 0 || request.rom_image) {
                request.error = "unexpected argument \"" + word + "\" " + place +
                                ": the ROM image is named already";
                return;
            }
            request.rom_image = word;
        } else if (word.size() > 1 && word.front() == '-') {
            // Comes after the file tests, so an existing file whose name starts with a dash is
            // still taken as the image. A lone "-" is too short for this branch and gets the
            // general message below.
            request.error = "unknown option " + word + " " + place;
            return;
        } else {
            request.error = "unexpected argument \"" + word + "\" " + place +
                            ": no such file, nor the option letters m and s";
            return;
        }
    }
}

}  // namespace

// Needs at least one letter, while "/" and "-" may stand anywhere: "/m", "ms" and "-m/S" pass, but
// "--" and an empty word do not.
bool is_option_letters(std::string_view word) {
    bool letter = false;
    for (char c : word) {
        if (c == 'm' || c == 'M' || c == 's' || c == 'S') {
            letter = true;
        } else if (c != '/' && c != '-') {
            return false;
        }
    }
    return letter;
}

// The names must agree with those cli_request compares: its chain has no final else, so an option
// added here alone would be accepted and silently ignored.
const std::vector<host::LongOption>& cli_long_options() {
    static const std::vector<host::LongOption> options = {
        {"identify", false},   {"json", false}, {"top", true},     {"make-record", false},
        {"interleave", false}, {"key", true},   {"threads", true}, {"unlike", true, true}};
    return options;
}

CliRequest cli_request(const host::CommandLine& command_line) {
    CliRequest request;
    bool identify = false;
    bool make_record = false;
    bool interleave = false;
    bool json = false;
    bool top = false;
    bool threads = false;
    // Points into command_line's own list, so that a refused key can be reported with the place
    // where it stood.
    const host::ProgramOption* key_option = nullptr;
    for (const host::ProgramOption& option : command_line.program_options) {
        const std::string& name = option.name;
        const std::string& value = option.value;
        if (name == "identify") {
            identify = true;
        } else if (name == "json") {
            json = true;
        } else if (name == "top") {
            top = true;
            int n = -1;
            // from_chars must use up the whole value: "5x" stops early, an empty value or "+5" is
            // no number, and 2147483648 is out of range for a 32-bit int. The sign needs its own
            // test, since "-3" parses well.
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n < 0) {
                request.error = "--top needs a whole number from 0 to " +
                                std::to_string(std::numeric_limits<int>::max()) + ", not \"" +
                                value + "\" " + host::describe_place(option);
                return request;
            }
            request.top = n;
        } else if (name == "threads") {
            threads = true;
            unsigned n = 0;
            // No test for a minus sign is needed here: for an unsigned type from_chars does not
            // accept one, so "-1" fails as no number.
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size()) {
                request.error = "--threads needs a whole number from 0 (one per core) to " +
                                std::to_string(std::numeric_limits<unsigned>::max()) + ", not \"" +
                                value + "\" " + host::describe_place(option);
                return request;
            }
            request.threads = n;
        } else if (name == "make-record") {
            make_record = true;
        } else if (name == "interleave") {
            interleave = true;
        } else if (name == "key") {
            request.key = value;
            key_option = &option;
        } else if (name == "unlike") {
            request.unlike.push_back(value);
        }
    }
    request.interleave = interleave;
    request.images = command_line.operands;
    const std::vector<std::string>& images = request.images;
    if (identify && make_record) {
        request.error = "--identify and --make-record cannot be used together";
    } else if (make_record) {
        request.mode = CliMode::make_record;
        // Both the number of images needed and the position of the first one too many: with
        // --interleave and three images, the message names images[2].
        std::size_t wanted = interleave ? 2 : 1;
        if (json || top || threads) {
            request.error = "--json, --top and --threads belong to --identify";
        } else if (images.empty()) {
            request.error = interleave ? "--make-record --interleave needs the even and the odd "
                                         "half of a pair"
                                       : "--make-record needs the ROM image to make a record of";
        } else if (images.size() < wanted) {
            request.error = "--interleave needs the odd half after \"" + images.front() + "\"";
        } else if (images.size() > wanted) {
            request.error = std::string(interleave ? "--make-record takes one pair"
                                                   : "--make-record takes one image") +
                            ", not also \"" + images[wanted] + "\"";
        } else if (key_option != nullptr) {
            // A key the record cannot carry is a wrong command line, said before any image
            // is read.
            if (auto checked = check_record_key(key_option->value); !checked) {
                request.error = "option --key: " + checked.error().message + " " +
                                host::describe_place(*key_option);
            }
        }
    } else if (identify) {
        // Naming no image is allowed here unless --interleave is given; named_units then falls
        // back on the ROM of the settings.
        request.mode = CliMode::identify;
        request.json = json;
        if (request.key) {
            request.error = "--key belongs to --make-record";
        } else if (interleave && images.empty()) {
            request.error = "--interleave needs pairs of images: EVEN ODD [EVEN ODD ...]";
        } else if (interleave && images.size() % 2 != 0) {
            request.error = "--interleave takes pairs of images: EVEN ODD, and \"" + images.back() +
                            "\" has no odd half";
        }
    } else if (json || top || threads) {
        request.error = "--json, --top and --threads belong to --identify";
    } else if (request.key) {
        request.error = "--key belongs to --make-record";
    } else if (interleave) {
        request.error = "--interleave belongs to --identify and --make-record";
    } else {
        // Reached only when no mode and no option belonging to one was given; only here are the
        // operands judged as option letters or a ROM file.
        read_interactive_words(command_line, request);
    }
    // Reported only when nothing else was wrong, so that an earlier and more telling error is not
    // overwritten.
    if (!make_record && !request.unlike.empty() && request.error.empty()) {
        request.error = "--unlike belongs to --make-record";
    }
    return request;
}

CliOutput run_make_record(const host::RomFiles& files, const std::optional<std::string>& key,
                          const std::vector<std::string>& unlike) {
    // A given key is checked before any file is read, so a bad one costs no loading.
    if (key) {
        if (auto checked = check_record_key(*key); !checked) {
            return failure(checked.error().message);
        }
    }
    auto loaded = load_named_rom(files);
    if (!loaded) {
        return failure(loaded.error().message);
    }
    const NamedRom& rom = *loaded;
    const host::RomWindow& window = rom.window;
    bool pair = !window.odd_source.empty();
    std::string named = pair ? window.source + " and " + window.odd_source : window.source;
    RomFacts facts = read_rom_facts(window.bytes, window.image_bytes, window.image_sum);
    // Only a system image gets a record. The test stands before the --unlike images are loaded and
    // is not applied to them.
    if (facts.kind != RomKind::system) {
        return failure(named + ": " + std::string(rom_kind_note(facts.kind)) + " (" +
                       std::string(rom_top_missing(window.bytes)) + "), so no record is made");
    }
    RecordLabels labels;
    // A key derived from the file name has not been checked yet, so the check below covers it as
    // well as a given one. For a pair, key and image name both come from the even half.
    labels.key = key ? *key : default_record_key(window.source);
    labels.image_name = file_name_of(window.source);
    if (auto checked = check_record_key(labels.key); !checked) {
        return failure(checked.error().message);
    }
    std::uint16_t start = image_range_start(window.bytes, window.image_bytes);
    std::vector<RomImage> others;
    // Each of these is loaded as a single image; --interleave does not join them into pairs.
    for (const std::string& other_path : unlike) {
        auto other = host::load_rom_image(other_path);
        if (!other) {
            return failure(other.error().message);  // it names the image
        }
        others.push_back(other.value().bytes);
    }
    records::SignatureRecord record = make_record(window.bytes, start, labels, others, facts);
    // Must pass before the record is formatted, so that no line is given out holding a value the
    // check refuses.
    if (auto writable = records::check_signature_values(record); !writable) {
        return failure(named + ": " + writable.error().message);
    }
    CliOutput output;
    output.out = records::format_signature_line(record) + "\r\n";
    if (rom.swapped) {
        // Goes to err, so that out holds the record line and nothing else even when the halves
        // were exchanged.
        output.err = "quarvel: the pair was given in the wrong order: " + window.source +
                     " is the even half, " + window.odd_source + " the odd half\n";
    }
    return output;
}

CliOutput run_identify(const CliRequest& request, const host::HostSettings& settings) {
    auto database_file = host::read_data_file(database_file_name);
    if (!database_file) {
        return failure("cannot read the database " + database_file.error().message);
    }
    // Only the bytes are moved out of this below; the path stays usable and is needed for the
    // later messages and the JSON report.
    host::FileText& database = *database_file;
    // The file's text becomes the table's arena.
    auto parsed =
        records::parse_signature_file(std::move(database.bytes), database.path, request.threads);
    if (!parsed) {
        return failure("bad database " + parsed.error().message);
    }
    const records::SignatureTable& table = parsed.value();
    // As the menu does: a database without its count line is not a whole one.
    if (auto counted = records::check_count_line(table, database.path); !counted) {
        return failure("bad database " + counted.error().message);
    }

    std::vector<NamedUnit> units = named_units(request, settings);
    // Sized before the work starts: each call writes its own element, so the threads need no lock
    // and the results keep the order of the units, whichever finishes first.
    std::vector<ImageReport> reports(units.size());
    // The images share the threads; with fewer images than threads, each image's records
    // are split among the threads it has.
    const unsigned threads = base::thread_count(request.threads);
    const unsigned image_threads = static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(threads, units.size())));
    // With 8 threads, 3 images run at once with 2 record threads each (8 / 3, rounded down), while
    // 20 images run 8 at a time with 1 each. The lower bound of 1 on image_threads also keeps this
    // from dividing by zero.
    const unsigned record_threads = std::max(1u, threads / image_threads);
    // The display records of long rankings, looked up once for every image.
    std::optional<FirstRecordOfName> first_of_name;
    if (static_cast<std::size_t>(request.top) > ranking_names_found_by_scan) {
        first_of_name.emplace(table, threads);
    }
    // Runs on several threads at once: it may change units[i] and reports[i], but the table and
    // first_of_name are shared and must only be read.
    auto identify_one = [&](std::size_t i) {
        NamedUnit& unit = units[i];
        if (unit.read_when_identified) {
            auto rom = host::load_rom_image(unit.report.image);
            if (!rom) {
                // The file was readable when the units were made but may have gone since. The
                // window then stays null, and the next test passes the error on.
                unit.report.error = rom.error().message;
            } else {
                unit.window = std::make_unique<host::RomWindow>(std::move(rom).value());
            }
        }
        if (!unit.window) {
            reports[i] = std::move(unit.report);
            return;
        }
        const host::RomWindow& window = *unit.window;
        ImageReport report =
            identify_image(table, window.bytes, static_cast<std::size_t>(request.top),
                           record_threads, first_of_name ? &*first_of_name : nullptr);
        // identify_image returns a new report made from the bytes alone, so the names and the
        // pairing are carried over from the unit.
        report.image = unit.report.image;
        report.odd_image = unit.report.odd_image;
        report.paired = unit.report.paired;
        report.swapped = unit.report.swapped;
        report.facts = read_rom_facts(window.bytes, window.image_bytes, window.image_sum);
        reports[i] = std::move(report);
        // Frees the image as soon as its report is done, so a long list does not keep all the
        // images read so far in memory.
        unit.window.reset();
    };
    base::run_on_all_cores(units.size(), identify_one, image_threads);

    CliOutput output;
    bool all_exact = true;
    for (const ImageReport& report : reports) {
        if (!report.error.empty()) {
            output.err += "quarvel: " + report.error + "\n";
            output.status = status_error;
        }
        // A report with an error has no exact match either, but its status 2 stands, because the
        // test after the loop changes only a status of 0.
        all_exact = all_exact && !report.exact.empty();
    }
    if (output.status == 0 && !all_exact) {
        output.status = status_no_exact_match;
    }
    // Written even when some images failed: the formatters get all the reports, including those
    // with an error.
    output.out = request.json ? format_json_report(table, database.path, reports)
                              : format_plain_report(table, reports);
    return output;
}

}  // namespace quarvel
