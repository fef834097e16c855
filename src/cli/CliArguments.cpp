/*
 * Parses one run's command line in two passes. CArgumentReader walks the words once. The first
 * bare word becomes the command, the next the configuration file, and one more for diff. Each
 * option is looked up in kOptions, its value goes through its own parser, and its bit goes into a
 * mask. ParseArguments then finds the command in kCommands and checks that mask against the
 * command's allowed and required bits and its need for a configuration file. Every error comes
 * back as text, and an empty text means the arguments are usable.
 */
#include "CliArguments.h"

#include "ZelValueRules.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// Each option is one bit, so the options given form one mask that can be tested against a
// command's allowed and required masks.
enum Option : unsigned {
    kDevice = 1,
    kChannel = 2,
    kOutput = 4,
    kJson = 8,
    kYes = 16,
    kSeconds = 32,
    kCsv = 64,
    kCheck = 128,
    kExpect = 256,
    kLog = 512,
    kCount = 1024,
    kForce = 2048,
    kAddress = 4096,
    kCro = 8192,
    kDto = 16384,
};
// The options of every command that talks to the module over CCP.
constexpr unsigned kCcpOptions = kChannel | kAddress | kCro | kDto;

struct OptionRule {
    const char* name;
    Option option;
    bool takesValue;
};

// A flag refuses "=value". An option that takes a value takes it after '=' or from the next
// argument.
constexpr OptionRule kOptions[] = {
    {"--device", kDevice, true}, {"--channel", kChannel, true}, {"--output", kOutput, true},
    {"--json", kJson, false},    {"--yes", kYes, false},        {"--seconds", kSeconds, true},
    {"--csv", kCsv, true},       {"--check", kCheck, false},    {"--expect", kExpect, true},
    {"--log", kLog, true},       {"--count", kCount, true},     {"--force", kForce, false},
    {"--address", kAddress, true}, {"--cro", kCro, true},       {"--dto", kDto, true},
};

struct CommandRule {
    const char* name;
    bool needsConfig;
    unsigned allowed;
    unsigned required;
};

// Example: dbc requires both --device and --output, while channels allows no option at all and
// takes no configuration file.
constexpr CommandRule kCommands[] = {
    {"channels", false, 0, 0},
    {"show", true, kDevice | kJson, 0},
    {"dbc", true, kDevice | kOutput, kDevice | kOutput},
    {"identify", true, kDevice | kCcpOptions | kJson, kDevice},
    {"read", true, kDevice | kCcpOptions | kOutput | kJson, kDevice},
    {"write", true, kDevice | kCcpOptions | kYes | kJson, kDevice},
    {"monitor", true, kDevice | kChannel | kSeconds | kCsv | kLog | kCheck | kExpect | kJson, kDevice},
    {"compare", true, kDevice | kCcpOptions | kJson, kDevice},
    {"station", true, kDevice | kCcpOptions | kLog | kCount | kYes | kForce, kDevice},
    {"diff", true, kDevice | kJson, 0},
};

const CommandRule* FindCommand(std::string_view name)
{
    for (const CommandRule& rule : kCommands) {
        if (name == rule.name)
            return &rule;
    }
    return nullptr;
}

const OptionRule* FindOption(std::string_view name)
{
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name)
            return &rule;
    }
    return nullptr;
}

bool ParseCountingNumber(std::string_view text, uint32_t& number)
{
    // The whole text must be digits and 0 is refused. "12" gives 12, while "12x", "0", "-1" and
    // "4294967296" (out of range) all fail.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && number >= 1;
}

// A value by its field's rule, the same as typed in the desktop program; why not, empty when taken.
template <class Number>
std::string ParseByRule(std::string_view text, ZelField field, std::optional<Number>& number)
{
    // number is set only when the check passes, so after a refusal the optional stays as it was.
    const ZelChecked<int64_t> checked = CheckWhole(field, text);
    if (checked.Ok())
        number = static_cast<Number>(checked.value);
    return checked.refusal;
}

bool ParseNumber(std::string_view text, double& number)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // isfinite refuses "inf" and "nan", which from_chars accepts. An out-of-range text such as
    // "1e400" fails through error.
    return !text.empty() && error == std::errc() && stop == end && std::isfinite(number);
}

bool ParseSeconds(std::string_view text, double& seconds)
{
    // Zero is refused here, so a seconds value of 0 in CliArguments can only mean the option was
    // not given.
    return ParseNumber(text, seconds) && seconds > 0.0;
}

// NAME=LOW..HIGH; the name may hold any character, the range is the part after the last '='.
bool ParseExpect(std::string_view text, CliExpect& expect)
{
    // rfind splits at the last '=', so "a=b=1..2" gives the name "a=b" and the range "1..2". An
    // '=' at position 0 would leave the name empty.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0)
        return false;
    const std::string_view range = text.substr(equals + 1);
    // The search starts at 1 so the low bound keeps its first character. "-3..-1" splits into "-3"
    // and "-1", while "..5" finds no separator.
    const std::size_t dots = range.find("..", 1);
    if (dots == std::string_view::npos)
        return false;
    expect.name = std::string(text.substr(0, equals));
    // Both bounds must be finite and low must not be above high, so equal bounds such as "x=2..2"
    // pass.
    return ParseNumber(range.substr(0, dots), expect.low) && ParseNumber(range.substr(dots + 2), expect.high)
        && expect.low <= expect.high;
}

// Walks the arguments once; the command's own rules are checked afterwards.
class CArgumentReader {
public:
    CArgumentReader(const std::vector<std::string>& args, CliArguments& parsed) : m_args(args), m_parsed(parsed) {}

    std::string Read()
    {
        // m_next also advances in TakeOption when an option takes the following argument, so that
        // value is never read again as a word.
        for (m_next = 0; m_next < m_args.size();) {
            const std::string& arg = m_args[m_next++];
            // A lone "-" counts as a word. Anything else starting with '-' is an option, so a
            // negative number can only arrive as an option's value.
            std::string error = arg.starts_with("-") && arg != "-" ? TakeOption(arg) : TakeWord(arg);
            // Reading stops at the first error, but the command read so far is still used by
            // ParseArguments.
            if (!error.empty())
                return error;
        }
        return {};
    }

    unsigned Given() const { return m_given; }

private:
    std::string TakeWord(const std::string& word)
    {
        // The third word is accepted only for diff. A configuration file given to a command that
        // takes none is refused later, in CheckAgainstCommand.
        if (m_parsed.command.empty())
            m_parsed.command = word;
        else if (m_parsed.configPath.empty())
            m_parsed.configPath = word;
        else if (m_parsed.command == "diff" && m_parsed.otherConfigPath.empty())
            m_parsed.otherConfigPath = word;
        else
            return "unexpected argument <" + word + ">";
        return {};
    }

    std::string TakeOption(const std::string& arg)
    {
        // Help is taken before the option lookup. ParseArguments returns no error when it is set
        // unless the command is unknown.
        if (arg == "--help" || arg == "-h") {
            m_parsed.help = true;
            return {};
        }
        // The split is at the first '=', so "--expect=a=1..2" gives the name "--expect" and the
        // value "a=1..2".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRule* rule = FindOption(name);
        if (rule == nullptr)
            return "unknown option <" + name + ">";
        // The bit is set before the value is checked. A repeated option overwrites its field, but
        // each --expect adds one more range.
        m_given |= rule->option;
        if (!rule->takesValue)
            return equals == std::string::npos ? std::string() : "option " + name + " takes no value";
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (m_next < m_args.size())
            value = m_args[m_next++];
        // An empty value comes from "--output=" or from a value option that is the last argument.
        if (value.empty())
            return "option " + name + " needs a value";
        return Store(*rule, name, value);
    }

    std::string Store(const OptionRule& rule, const std::string& name, const std::string& value)
    {
        // Flags return before Store because takesValue is false, so they never reach the default
        // case. Their bits are read from the mask instead.
        switch (rule.option) {
        case kDevice:
            if (!ParseCountingNumber(value, m_parsed.device))
                return "invalid device number <" + value + "> for " + name + " (devices are numbered from 1)";
            break;
        case kChannel:
            m_parsed.channel = value;
            break;
        case kOutput:
            m_parsed.output = value;
            break;
        case kSeconds:
            if (!ParseSeconds(value, m_parsed.seconds))
                return "invalid number of seconds <" + value + "> for " + name;
            break;
        case kCsv:
            m_parsed.csv = value;
            break;
        case kLog:
            m_parsed.log = value;
            break;
        case kCount:
            if (!ParseCountingNumber(value, m_parsed.count))
                return "invalid number of modules <" + value + "> for " + name + " (1 or more)";
            break;
        case kAddress:
            if (const std::string refusal = ParseByRule(value, ZelField::StationAddress, m_parsed.stationAddress);
                !refusal.empty())
                return "invalid station address <" + value + "> for " + name + ": " + refusal;
            break;
        case kCro:
        case kDto: {
            // Both options share one path: the option decides which field's rule is checked and
            // which optional receives the value.
            const ZelField field = rule.option == kCro ? ZelField::CroId : ZelField::DtoId;
            if (const std::string refusal = ParseByRule(value, field, rule.option == kCro ? m_parsed.croId : m_parsed.dtoId);
                !refusal.empty())
                return "invalid CAN identifier <" + value + "> for " + name + ": " + refusal;
            break;
        }
        case kExpect:
            // The entry is appended before parsing, and a failed parse returns an error for the
            // whole run.
            m_parsed.expects.emplace_back();
            if (!ParseExpect(value, m_parsed.expects.back()))
                return "invalid range <" + value + "> for " + name + " (NAME=LOW..HIGH, LOW not above HIGH)";
            break;
        default:
            break;
        }
        return {};
    }

    const std::vector<std::string>& m_args;
    CliArguments& m_parsed;
    std::size_t m_next = 0;
    unsigned m_given = 0;
};

std::string CheckAgainstCommand(const CommandRule& rule, unsigned given, const CliArguments& parsed)
{
    // Options are checked in table order and the first violation is returned. A disallowed option
    // earlier in the table is reported before a missing required one.
    for (const OptionRule& option : kOptions) {
        if ((given & option.option) && !(rule.allowed & option.option))
            return std::string("option ") + option.name + " does not apply to " + rule.name;
        if ((rule.required & option.option) && !(given & option.option))
            return std::string("missing ") + option.name + " for " + rule.name;
    }
    if (rule.needsConfig && parsed.configPath.empty())
        return std::string("missing configuration file for ") + rule.name;
    if (!rule.needsConfig && !parsed.configPath.empty())
        return "unexpected argument <" + parsed.configPath + ">";
    if (std::string_view(rule.name) == "diff" && parsed.otherConfigPath.empty())
        return "missing second configuration file for diff";
    return {};
}

} // namespace

std::string ParseArguments(const std::vector<std::string>& args, CliArguments& parsed)
{
    // Resetting first keeps nothing from an earlier parse.
    parsed = CliArguments{};
    CArgumentReader reader(args, parsed);
    const std::string error = reader.Read();
    const CommandRule* rule = FindCommand(parsed.command);
    // An unknown command is reported before help and before any reader error, so "foo --help" is
    // still an error.
    if (!parsed.command.empty() && rule == nullptr)
        return "unknown command <" + parsed.command + ">";
    // With help set, an empty text is returned even when reading stopped at an error or no command
    // was given.
    if (parsed.help)
        return {};
    if (!error.empty())
        return error;
    if (rule == nullptr)
        return "missing command";
    // The flags are derived from the mask because Store never handles options that take no value.
    parsed.json = reader.Given() & kJson;
    parsed.yes = reader.Given() & kYes;
    parsed.check = reader.Given() & kCheck;
    parsed.force = reader.Given() & kForce;
    return CheckAgainstCommand(*rule, reader.Given(), parsed);
}
