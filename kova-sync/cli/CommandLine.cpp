/*
 * Builds the kova-sync command tree with CLI11 and runs it. Build gives each command its options,
 * all bound to one Values object, and a callback that runs the command through Guarded and stores
 * its exit code in status. RunCommandLine parses the arguments, which fills the options and fires
 * the chosen command's callback, then turns help and version requests and parse errors into output
 * and an exit code. Build must run before parsing, and Values and status must outlive the parse,
 * since the callbacks hold references to them.
 */
#include "kova-sync/cli/CommandLine.h"

#include "kova-sync/cli/Console.h"

#include "kova-sync/cli/ExitCodes.h"
#include "kova-sync/cli/LogLine.h"
#include "kova-sync/cli/Messages.h"
#include "kova-sync/cli/Usage.h"
#include "kova-sync/commands/ConfigCommand.h"
#include "kova-sync/commands/ItemCommands.h"
#include "kova-sync/commands/RegisterCommand.h"
#include "kova-sync/commands/SearchCommand.h"
#include "kova-sync/commands/SyncCommand.h"
#include "kova-sync/commands/VersionCommand.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>

namespace KovaSync {
namespace {

// The values every command may fill; each command reads its own.
struct Values {
    // One object serves every command: options are bound to these fields, and the callbacks read
    // them once parsing has filled them.
    RegisterArguments registration;
    SettingArguments setting;
    SyncArguments sync;
    SearchArguments search;
    std::string file;
    // The words after help, naming the command whose usage is wanted.
    std::vector<std::string> helpTopic;
};

// Usage lines name the whole command ("kova-sync config set"), not the last word only.
class CommandFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        // Each ancestor's name goes in front, so for set under config under kova-sync the usage
        // reads kova-sync config set.
        for (const CLI::App* parent = app->get_parent(); parent != nullptr; parent = parent->get_parent()) {
            name = parent->get_name() + " " + name;
        }
        return CLI::Formatter::make_usage(app, name);
    }
};

// The command's own usage (App::help would give that of a command selected below it).
std::string HelpOf(const CLI::App& command) {
    return command.get_formatter()->make_help(&command, command.get_name(), CLI::AppFormatMode::Normal);
}

// Runs the command; a failure it throws is told on standard error and exits with 2.
int Guarded(const std::function<int()>& run) {
    // Only exceptions derived from std::exception are caught here; a HostCallError is told through
    // Describe, and any other through what().
    try {
        return run();
    } catch (const HostCallError& error) {
        std::cerr << "kova-sync: " << Printable(Describe(error)) << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "kova-sync: " << Printable(error.what()) << std::endl;
    }
    return kExitNotRun;
}

// After a ToServer command, PrintLogLine runs, whether the command failed or not.
enum class Talks { Locally, ToServer };

CLI::App* Command(CLI::App& parent, const std::string& name, const std::string& description,
                  const std::string& example, const std::function<int()>& run, int& status,
                  Talks talks = Talks::Locally) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->set_help_flag("-h,--help", "show this help");
    command->footer("Example:\n  " + example);
    // The callback keeps run by value and status by reference; CLI11 calls it during parse once
    // this command is selected, so status holds the command's exit code when parse returns.
    command->callback([&status, run, talks] {
        status = Guarded(run);
        if (talks == Talks::ToServer) {
            PrintLogLine();
        }
    });
    return command;
}

void Operand(CLI::App* command, const std::string& name, std::string& value, const std::string& meaning) {
    // A required positional argument, shown without a type name in the usage.
    command->add_option(name, value, meaning)->required()->type_name("");
}

void Build(CLI::App& app, Values& values, int& status) {
    app.description("kova-sync plays the sync engine's part for the Meridio sync filter: it registers the\n"
                    "filter, keeps its settings, and mirrors a Meridio folder into a local directory.");
    app.set_help_flag("-h,--help", "show this help");
    app.footer(
        std::string("Run kova-sync help COMMAND (or kova-sync COMMAND --help) for a command's usage.\n\n") +
        kStartPointHelp + "\n" + kExitCodesHelp);
    // At most one command. Giving none passes the parser and is answered with the usage after
    // parsing.
    app.require_subcommand(0, 1);
    // The options every command takes, before or after the command's name.
    app.fallthrough();
    app.set_version_flag("--version", VersionsText, "show the version of kova-sync and of the sync filter");
    app.add_flag("-q,--quiet", values.sync.quiet, "no progress line on a terminal");
    // The flag's callback takes effect during parsing, before any command runs.
    app.add_flag_callback(
        "-v,--verbose", [] { ShowDetail(true); },
        "with a failure, also the filter's call, its code and every cause it recorded");
    auto formatter = std::make_shared<CommandFormatter>();
    formatter->column_width(30);
    app.formatter(formatter);

    CLI::App* help = Command(
        app, "help", "show the usage of kova-sync or of one command", "kova-sync help sync",
        [&] {
            // Walks the words down the tree, so help config set shows the usage of set. A word
            // that names no command below the previous one fails, and help alone shows the
            // program's usage.
            CLI::App* topic = &app;
            for (const std::string& word : values.helpTopic) {
                const std::vector<CLI::App*> named = topic->get_subcommands(
                    [&word](CLI::App* command) { return command->get_name() == word; });
                if (named.empty()) {
                    std::cerr << "kova-sync help: '" << word << "' is not a kova-sync command.\n";
                    return kExitNotRun;
                }
                topic = named.front();
            }
            std::cout << HelpOf(*topic);
            return kExitSynced;
        },
        status);
    help->add_option("COMMAND", values.helpTopic, "the command")->type_name("");

    // Both commands bind the same registration fields; install is captured by value so that each
    // callback knows which one it is.
    for (const bool install : {true, false}) {
        CLI::App* command = Command(
            app, install ? "register" : "unregister",
            install ? "register the sync filter (by default the one installed beside kova-sync)"
                    : "remove the sync filter's registration",
            install ? "kova-sync register --user" : "kova-sync unregister --user",
            [&values, install] { return Register(values.registration, install); }, status);
        command->add_option("PLUGIN", values.registration.plugin, "the filter's library file")->type_name("");
        command->add_flag("--user", values.registration.perUser,
                          "for the current user only (no root needed)");
    }

    // config has no callback of its own and needs exactly one of its commands, so kova-sync config
    // alone is a parse error.
    CLI::App* config = app.add_subcommand("config", "show and change the filter's settings");
    config->set_help_flag("-h,--help", "show this help");
    config->require_subcommand(1);
    config->footer("Settings are kept for the current user in the registry store: the folder\n"
                   "$KOVA_REGISTRY_DIR, else ~/.config/kova-registry (readable by the user only).\n"
                   "kova-sync config list shows every known setting with its type and default.");
    CLI::App* set = Command(
        *config, "set", "set a setting for the current user", "kova-sync config set MeridioSync.DeleteType 2",
        [&] { return ConfigSet(values.setting); }, status);
    Operand(set, "NAME", values.setting.name, "the setting");
    // VALUE is not required, so that a password can be left out and asked for instead.
    set->add_option("VALUE", values.setting.value,
                    "its value (a DWORD in decimal or as 0x hex); leave a password out: it is asked for "
                    "without echo, or read from standard input (one line)")
        ->type_name("");
    set->add_flag("--dword", values.setting.dword, "store an unknown setting as a DWORD (else a string)");
    set->add_flag("--force", values.setting.force, "store a setting that kova-sync does not know");
    CLI::App* get = Command(
        *config, "get", "show a setting, its type and where it comes from",
        "kova-sync config get MeridioSync.UserName", [&] { return ConfigGet(values.setting.name); }, status);
    Operand(get, "NAME", values.setting.name, "the setting");
    CLI::App* unset = Command(
        *config, "unset", "remove the current user's setting",
        "kova-sync config unset MeridioSync.UserPassword", [&] { return ConfigUnset(values.setting.name); },
        status);
    Operand(unset, "NAME", values.setting.name, "the setting");
    Command(
        *config, "list", "show every setting that is set, and the known ones with their defaults",
        "kova-sync config list", [] { return ConfigList(); }, status);

    CLI::App* sync = Command(
        app, "sync", "mirror a repository folder into a local directory",
        "kova-sync sync Meridio://meridio.example.com/container/12 --into ~/meridio-mirror",
        [&] { return Sync(values.sync); }, status, Talks::ToServer);
    Operand(sync, "START-POINT", values.sync.startPoint, "the folder to mirror (below)");
    sync->add_option("--into", values.sync.into,
                     "the mirror: a new or empty directory, or one kova-sync mirrored before")
        ->required()
        ->type_name("DIR");
    sync->add_flag("--allow-mass-delete", values.sync.allowMassDelete,
                   "carry out a pass that removes more than half of the mirror's documents");
    CLI::Option* downloadOnly =
        sync->add_flag("--download-only", values.sync.downloadOnly, "take the server's changes only");
    // --readopt with --download-only, or --send-unmatched without --readopt, is refused while
    // parsing.
    CLI::Option* readopt =
        sync->add_flag("--readopt", values.sync.readopt,
                       "make the journal afresh (the old one is put aside): each file is paired with the\n"
                       "document of its content; other files are kept as conflict copies")
            ->excludes(downloadOnly);
    sync->add_flag("--send-unmatched", values.sync.sendUnmatched,
                   "with --readopt: send the files no document holds as new documents")
        ->needs(readopt);
    // Appends to the footer set by Command, so the example stays first.
    sync->footer(sync->get_footer() + "\n\n" + kStartPointHelp +
                 "\nA pass that would remove more than half of the mirror's documents removes none;\n"
                 "--allow-mass-delete lets it.\n\n" +
                 kExitCodesHelp);

    CLI::App* search = Command(
        app, "search", "find containers, folders and classes by title on a server",
        "kova-sync search meridio.example.com Contracts", [&] { return Search(values.search); }, status,
        Talks::ToServer);
    Operand(search, "SERVER", values.search.server, "the server's name (HOST or HOST:PORT)");
    Operand(search, "TEXT", values.search.text, "a part of the title");
    // Values outside 1 to 100000 are refused while parsing.
    search->add_option("--max", values.search.maximumHits, "at most this many results (default 100)")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    search->footer(search->get_footer() +
                   "\n\nEach line: title, location (the start point to sync), path, kind.");

    const struct {
        const char* name;
        const char* description;
        ItemCommand command;
    } itemCommands[] = {
        {"checkout", "check a mirrored document out on the server (lock it)", ItemCommand::Checkout},
        {"cancel-checkout", "cancel the checkout (remove the lock)", ItemCommand::CancelCheckout},
        {"status", "whether a mirrored document is checked out and changed on the server",
         ItemCommand::Status},
        {"link", "the link text a mail carries in place of the document", ItemCommand::Link},
    };
    // Each row becomes one command taking a FILE; all of them bind values.file, and each callback
    // captures its own ItemCommand by value.
    for (const auto& item : itemCommands) {
        CLI::App* command = Command(
            app, item.name, item.description,
            std::string("kova-sync ") + item.name + " ~/meridio-mirror/Report.docx",
            [&values, which = item.command] { return RunItemCommand(which, values.file); }, status,
            Talks::ToServer);
        Operand(command, "FILE", values.file, "a document's file in a mirror");
    }
}

// The command words the arguments name, as far as they are commands ("config set").
std::string CommandPath(const CLI::App& app) {
    // Follows the first selected command at each level, so after a failed parse it names the
    // command as far as the arguments selected one, e.g. kova-sync config set.
    std::string path = "kova-sync";
    const CLI::App* current = &app;
    while (!current->get_subcommands().empty()) {
        current = current->get_subcommands().front();
        path += " " + current->get_name();
    }
    return path;
}

} // namespace

int RunCommandLine(int argc, char** argv) {
    CLI::App app("", "kova-sync");
    Values values;
    int status = kExitSynced;
    Build(app, values, status);
    // With no arguments at all, the usage goes to standard error and nothing runs.
    if (argc < 2) {
        std::cerr << HelpOf(app);
        return kExitNotRun;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& versions) {
        // The text for the version flag comes back as the exception's message.
        std::cout << versions.what();
        return kExitSynced;
    } catch (const CLI::CallForHelp&) {
        // Help is shown for the deepest selected command, so kova-sync config set --help shows the
        // usage of set.
        const CLI::App* asked = &app;
        while (!asked->get_subcommands().empty()) {
            asked = asked->get_subcommands().front();
        }
        std::cout << HelpOf(*asked);
        return kExitSynced;
    } catch (const CLI::ParseError& error) {
        const std::string path = CommandPath(app);
        const std::string first = argv[1];
        // A first word that is not an option, with no command selected and extra arguments found,
        // is told as an unknown command; every other parse error is told with the command path.
        if (path == "kova-sync" && !first.empty() && first[0] != '-' &&
            dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
            std::cerr << "kova-sync: '" << first << "' is not a kova-sync command.\n";
        } else {
            std::cerr << path << ": " << error.what() << "\n";
        }
        // path starts with the 9 characters of "kova-sync", so for kova-sync config set the hint
        // reads kova-sync help config set.
        std::cerr << "Run '" << (path == "kova-sync" ? "kova-sync --help" : "kova-sync help" + path.substr(9))
                  << "' for the usage.\n";
        return kExitNotRun;
    }
    // Only options such as -q were given, so no command ran.
    if (app.get_subcommands().empty()) {
        std::cerr << HelpOf(app);
        return kExitNotRun;
    }
    // The exit code stored by the selected command's callback during parse.
    return status;
}

} // namespace KovaSync
