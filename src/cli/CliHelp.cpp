/*
 * Holds the help texts of the command-line program: a program overview, one text per command and a
 * shared exit-status table. ProgramHelp lists the commands and appends the exit-status table.
 * CommandHelp looks a command up in a map built on its first call and appends the same table, or
 * returns an empty string for an unknown name. The CCP option lines are a macro, so the commands
 * that include them show identical wording through string-literal concatenation.
 */
#include "CliHelp.h"

#include <map>

namespace {

// The options that replace the configuration's CCP settings for one run.
#define CLI_CCP_OPTIONS_HELP                                                                   \
    "  --address N     CCP station address of the module (1 to 2048)\n"                       \
    "  --cro ID        CAN identifier of the commands to the module (CRO)\n"                   \
    "  --dto ID        CAN identifier of the module's replies (DTO)\n"                         \
    "                  These replace the configuration's values for this run only and are\n"  \
    "                  never saved; ID is decimal or hexadecimal after 0x.\n"

// Follows the CliExit enumeration. Status 1 covers check failures, compare and diff differences
// and station failures, since CliExit gives CheckFailed and Differs the same value. Each line
// therefore names what 1 means per command. ProgramHelp and CommandHelp both append this text, so
// an exit-code change is described in this one place for every help screen.
constexpr const char* kExitCodes = "Exit status:\n"
                                   "  0  success (compare: the module holds the configuration; diff: the files\n"
                                   "     are equal; station: no module failed)\n"
                                   "  1  check failed (monitor: a signal received no frame or left its range;\n"
                                   "     compare: the module holds another configuration; diff: the files\n"
                                   "     differ; station: a module failed)\n"
                                   "  2  usage error (unknown command or option, missing argument,\n"
                                   "     device number outside the configuration, --expect naming no signal)\n"
                                   "  3  file error (configuration missing or unreadable, output or station log\n"
                                   "     not written)\n"
                                   "  4  connection failure (channel not available, no module answers;\n"
                                   "     station: the channel cannot be opened at the start)\n"
                                   "  5  transfer failure (reading or writing the module failed)\n"
                                   "  6  write declined (CAN bus load above 100 % or overlapping signals,\n"
                                   "     without --yes)\n";

// Returns a map keyed by the command name as typed on the command line. The function-local static
// is built on the first call and reused afterwards, and C++11 makes its initialisation
// thread-safe. Each text begins with its Usage line and ends with a newline, which CommandHelp
// relies on when it adds one more newline to leave a blank line before the exit codes.
const std::map<std::string, std::string>& CommandTexts()
{
    // Each value is built from adjacent string literals. CLI_CCP_OPTIONS_HELP expands in the
    // middle of a text and joins it because adjacent literals concatenate at compile time, so
    // identify, read, write, compare and station list --address, --cro and --dto between their own
    // options. The map sorts its keys by name, so the order written here affects neither lookups
    // nor output. Continuation lines of a Usage or an option are indented by hand to line up under
    // the text above them, so any rewording needs the spaces adjusted to match.
    static const std::map<std::string, std::string> texts = {
        {"channels", "Usage: zelcanconfig-cli channels\n"
                     "Lists the CAN channels of the Vector, Kvaser and SocketCAN drivers, one per line:\n"
                     "name, hardware type, card number, channel number, serial number (tab-separated).\n"},
        {"show", "Usage: zelcanconfig-cli show CONFIG [--device N] [--json]\n"
                 "Shows the devices of the configuration file CONFIG (all, or device N) with their\n"
                 "parameters, signals, CAN frames, task entries, frame frequency and bus load.\n"
                 "  --device N  only device N (numbered from 1 as in the device tree)\n"
                 "  --json      one JSON document instead of text\n"},
        {"dbc", "Usage: zelcanconfig-cli dbc CONFIG --device N --output FILE\n"
                "Writes the CAN database (DBC) file of device N of CONFIG to FILE.\n"},
        {"identify", "Usage: zelcanconfig-cli identify CONFIG --device N [--channel NAME] [CCP options]\n"
                     "                               [--json]\n"
                     "Connects to the module of device N as Connect does and prints the connection\n"
                     "result, the module and configuration checksums, \"Parameter OK\" or\n"
                     "\"Parameters are Different\" and the hardware info of the module.\n"
                     "  --channel NAME  use this CAN channel instead of the device's, for this run only\n"
                     CLI_CCP_OPTIONS_HELP
                     "  --json          one JSON document: config, channel, device, configuration_checksum,\n"
                     "                  module_checksum, parameters_equal, serial, firmware, hardware,\n"
                     "                  device_type\n"},
        {"read", "Usage: zelcanconfig-cli read CONFIG --device N [--channel NAME] [CCP options]\n"
                 "                           [--output FILE] [--json]\n"
                 "Connects, reads the module's configuration into device N and saves the\n"
                 "configuration (with the CCP keys) to FILE, or in place when FILE is not given.\n"
                 "The file is replaced as a whole, never left half written.\n"
                 "  --channel NAME  use this CAN channel for this run only; it is not saved\n"
                 "  --output FILE   save here instead of CONFIG\n"
                 CLI_CCP_OPTIONS_HELP
                 "  --json          one JSON document: the fields of identify --json and saved_to\n"},
        {"write", "Usage: zelcanconfig-cli write CONFIG --device N [--channel NAME] [CCP options] [--yes]\n"
                  "                            [--json]\n"
                  "Connects and writes device N of CONFIG into its module. A CAN bus load above\n"
                  "100 % or overlapping signals (one CAN-ID, shared bits) are refused unless --yes\n"
                  "answers the question \"Continue Writing ?\".\n"
                  "  --channel NAME  use this CAN channel instead of the device's, for this run only\n"
                  CLI_CCP_OPTIONS_HELP
                  "  --yes           write even with a bus load above 100 % or overlapping signals\n"
                  "  --json          one JSON document: the fields of identify --json with\n"
                  "                  module_checksum_before and module_checksum_after (null unless read\n"
                  "                  back equal), result (written, failed, declined), error, seconds\n"},
        {"monitor", "Usage: zelcanconfig-cli monitor CONFIG --device N [--channel NAME] [--seconds S]\n"
                    "                              [--csv FILE] [--log FILE] [--check]\n"
                    "                              [--expect NAME=LOW..HIGH]... [--json]\n"
                    "Opens the CAN channel of device N (no CCP session, as the desktop program's\n"
                    "live view), decodes the module's frames with the device's signals and prints,\n"
                    "per switched-on signal, the frames received and the last, minimum and maximum\n"
                    "value in physical units: at the end, and once a second on a terminal; frames\n"
                    "the driver lost because its queue was full are counted as dropped.\n"
                    "Ctrl+C ends the watch with the summary.\n"
                    "  --channel NAME  use this CAN channel instead of the device's, for this run only\n"
                    "  --seconds S     watch for S seconds (default: until Ctrl+C)\n"
                    "  --csv FILE      record into FILE: time in seconds since the first frame, one\n"
                    "                  column \"Name [Unit]\" per switched-on signal, one row per frame\n"
                    "  --log FILE      record every received frame into FILE in the can-utils log\n"
                    "                  format (as candump -l writes it; canplayer replays it)\n"
                    "  --check         exit 1 when a switched-on signal received no frame\n"
                    "  --expect NAME=LOW..HIGH\n"
                    "                  exit 1 unless every value of signal NAME lay within LOW..HIGH\n"
                    "                  (repeatable); each failing signal is named with the reason\n"
                    "  --json          at the end one JSON document instead of the table: signals\n"
                    "                  (signal, name, unit, frames, last, min, max), dropped_frames and\n"
                    "                  check (ok, failures)\n"},
        {"compare", "Usage: zelcanconfig-cli compare CONFIG --device N [--channel NAME] [CCP options] [--json]\n"
                    "Connects, reads the module's configuration into a copy and lists what differs\n"
                    "from device N of CONFIG, field by field: where (the configuration block or a\n"
                    "signal), the field, the configuration's value and the module's value, then a\n"
                    "summary line. Neither the module nor CONFIG is changed. Exits 0 when the module\n"
                    "holds the configuration, 1 when it differs.\n"
                    "  --channel NAME  use this CAN channel instead of the device's, for this run only\n"
                    CLI_CCP_OPTIONS_HELP
                    "  --json          one JSON document: equal, summary and the list of differences\n"
                    "                  (signal, where, field, configuration, module)\n"},
        {"diff", "Usage: zelcanconfig-cli diff A.cfg B.cfg [--device N] [--json]\n"
                 "Lists what differs between two configuration files, device by device (devices\n"
                 "of the same number) and field by field as compare does: the CCP keys, the\n"
                 "device's Name, CanChannel and FrequencyHz, the configuration block and every\n"
                 "signal. Exits 0 when the files are equal, 1 when they differ.\n"
                 "  --device N  only device N\n"
                 "  --json      one JSON document: equal, a, b and per device: device, name, equal,\n"
                 "              summary and the differences (signal, where, field, a, b)\n"},
        {"station", "Usage: zelcanconfig-cli station CONFIG --device N [--channel NAME] [CCP options]\n"
                    "                              [--log FILE] [--count K] [--yes] [--force]\n"
                    "Programs module after module in one fixture with device N of CONFIG. Waits for\n"
                    "a module (asks twice a second), identifies it, writes the configuration unless\n"
                    "the module's checksum already equals the configuration's, reads the module\n"
                    "checksum back, logs the module and prints one line:\n"
                    "  SERIAL  TYPE  written|already  OK  SECONDS s   or   SERIAL  TYPE  FAILED: CAUSE\n"
                    "then waits until the module is taken out. Ctrl+C or SIGTERM ends the station\n"
                    "after the module in hand; the end prints how many were written, already held\n"
                    "the configuration and failed. A channel that goes away is told once and\n"
                    "waited for.\n"
                    "  --channel NAME  use this CAN channel instead of the device's\n"
                    CLI_CCP_OPTIONS_HELP
                    "  --log FILE      append one JSON object per module (JSON Lines), on the disk\n"
                    "                  before the module's line is printed; stations may share the\n"
                    "                  file. Fields: time, station, channel, config, device (number,\n"
                    "                  name), configuration_checksum, serial, firmware, hardware,\n"
                    "                  device_type, module_checksum_before, module_checksum_after,\n"
                    "                  result (written, already, failed), error, seconds\n"
                    "  --count K       end after K modules\n"
                    "  --yes           write even with a bus load above 100 % or overlapping signals\n"
                    "  --force         write also a module that holds the configuration already\n"},
    };
    // Returns a reference to the static, so every call shares one map without copying it.
    return texts;
}

} // namespace

// The literal is made a std::string first so that operator+ can append kExitCodes, which is a
// const char*; adding the two pointers directly would not compile. The blank line at the end of
// the literal separates the environment notes from the exit-status table.
std::string ProgramHelp()
{
    // The command list gives a short form of each command; some options, such as the CCP options,
    // --log of monitor, --csv of station or --force, appear only in the command's own text from
    // CommandTexts. Changing an option therefore means editing both places.
    return std::string("Usage: zelcanconfig-cli COMMAND [ARGUMENTS] [--help]\n"
                       "Configures Zel measurement modules over CAN (CCP) from scripts.\n\n"
                       "Commands:\n"
                       "  channels                         list the CAN channels\n"
                       "  show CONFIG [--device N] [--json]  show the devices of a configuration\n"
                       "  dbc CONFIG --device N --output FILE  write the DBC file of a device\n"
                       "  identify CONFIG --device N [--channel NAME] [--json]  connect and identify\n"
                       "  read CONFIG --device N [--channel NAME] [--output FILE] [--json]  read the module\n"
                       "  write CONFIG --device N [--channel NAME] [--yes] [--json]  write the module\n"
                       "  monitor CONFIG --device N [--seconds S] [--csv FILE] [--check] [--json]  watch live values\n"
                       "  compare CONFIG --device N [--channel NAME] [--json]  list what differs\n"
                       "  diff A.cfg B.cfg [--device N] [--json]  list what differs between two files\n"
                       "  station CONFIG --device N [--log FILE] [--count K]  program module after module\n\n"
                       "\"zelcanconfig-cli COMMAND --help\" describes one command.\n"
                       "Results go to standard output, errors to standard error.\n"
                       "Environment: ZELCAN_KVASER_LIB, ZELCAN_VECTOR_LIB name the CAN driver libraries;\n"
                       "ZELCAN_SOCKETCAN_SIM=DIR uses the simulated SocketCAN interfaces below DIR.\n\n")
        + kExitCodes;
}

// An unknown command yields an empty string rather than the exit codes alone, so a caller can tell
// a known command from an unknown one by empty().
std::string CommandHelp(const std::string& command)
{
    // CommandTexts() is called again on the next line; both calls return the same static map, so
    // comparing found with its end() is valid.
    const auto found = CommandTexts().find(command);
    // Example: "dbc" gives its two text lines, a blank line from the added newline, and then the
    // exit-status table.
    return found == CommandTexts().end() ? std::string() : found->second + "\n" + kExitCodes;
}
