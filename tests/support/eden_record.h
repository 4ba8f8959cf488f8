// A complete signature record for KORVATH's tests: every field filled, so each line of a
// detail pop-up has a text, under the tree key and machine name the test gives.
#pragma once

#include <string>
#include <utility>

#include "records/signature_db.h"

namespace test_support {

inline records::SignatureRecord eden_record(std::string sig_file, std::string pc) {
    records::SignatureRecord r;
    r.pc = std::move(pc);
    r.bios_id = "Eden BIOS 3.16";
    r.source = "a contributor";
    r.bios_id_date = "06/12/88";
    r.bios_sig_file = std::move(sig_file);
    r.addr_date = "FFFF5";
    r.date = "06/12/88";
    r.addr_model = "FFFFE";
    r.model = "FC";
    r.addr_part_number = "FE000";
    r.part_number = "EDN-316";
    r.addr_compatibility = "FE010";
    r.compatibility = "IBM COMPATIBLE";
    r.addr_copyright = "FE040";
    r.copyright = "(C) 1988 Eden Systems";
    r.addr_oem_revision = "FE080";
    r.oem_revision = "Rev 3.16";
    r.addr_crc = "FE000";
    r.crc = "1a2b";
    return r;
}

}  // namespace test_support
