// TALVOR: converts the BIOS signature database QUARVEL.DBA of the current directory into
// the text report QUARVELS.TXT. It takes no arguments.
#include "host/plain_console.h"
#include "talvor/talvor.h"

int main() {
    host::PlainConsole console = host::PlainConsole::standard_output();
    return talvor::run_translation(talvor::RunOptions{}, console);
}
