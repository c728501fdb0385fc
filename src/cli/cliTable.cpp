/*
 * Implements `table` and its subcommands, which build, dump, export, import and describe
 * dictionary files and store, list and dump feature tables in a File DSN's database. One
 * TableOptions is shared by every subcommand callback. Each callback first installs an
 * OutputGuard, so stray program output goes to stderr, then fixes the C locale. It then calls one
 * or two fileTableJson or ftmDBTool functions, reports any failure through report and sets status
 * to 1. The database callbacks attach, do their work, and always call pqDB_disconnectDatabase,
 * even when the attach failed.
 */
#include "cli/cliTable.h"

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "app/featuretables/db/ftmDBTool.h"
#include "app/featuretables/file/fileTableJson.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace {

// `file` is the input of dump, exportcsv and info, and the CSV of importcsv. `output` is the file
// that build, exportcsv and importcsv write.
struct TableOptions {
    std::string input, output, file, settings, dsn, tableName;
    std::vector<std::string> files;
    bool replace = false;
};

// The skipped lines of an import, one a line on stderr.
void reportSkipped(const FILECSV_IMPORTRESULT& result) {
    for (const FILECSV_IMPORTPROBLEM& p : result.problems) std::cerr << "kestraline: " << p.message << "\n";
}

// Errors go to stderr, so that dump's JSON on stdout stays clean, and to the message centre's
// history and session log.
void report(const std::string& text) {
    hostMsg_setTerminal(false);
    hostMsg_error(text);
    std::cerr << "kestraline: " << text << "\n";
}

// While a table command runs, whatever the program prints on its own (progress lines, messages
// of the loaders) goes to stderr; only the command's output (the JSON of dump, the lines of
// info and listdb) reaches stdout, through data().
class OutputGuard {
public:
    // saved_ is declared before data_, so it is set by the time data_ is built on the original
    // stdout buffer; reordering the fields would break this. cout is pointed at stderr's buffer
    // from then on.
    OutputGuard() : saved_(std::cout.rdbuf(std::cerr.rdbuf())), data_(saved_) {}
    // Flushes the command's output before cout gets its own buffer back. Copying is deleted
    // because a copy would restore the buffer a second time.
    ~OutputGuard() {
        data_.flush();
        std::cout.rdbuf(saved_);
    }
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;
    std::ostream& data() { return data_; }

private:
    std::streambuf* saved_;
    std::ostream data_;
};

// When USER is unset or empty, the name "kestraline" is used; it is passed to the import as the
// user's name.
std::string userName() {
    const char* name = std::getenv("USER");
    return name && *name ? name : "kestraline";
}

// Tables read and written by the tools do not depend on the machine's language settings: the
// code page a dictionary file records and the way numbers read are those of the "C" locale.
void fixedLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace

void cliTable_register(CLI::App& app, int& status) {
    // A single options object serves every subcommand; only one of them runs, because exactly one
    // is required.
    auto opts = std::make_shared<TableOptions>();
    CLI::App* table = app.add_subcommand("table", "author, inspect and export feature tables (dictionary files)");
    table->require_subcommand(1);

    CLI::App* build = table->add_subcommand("build", "write a dictionary file from its JSON description");
    build->add_option("SOURCE", opts->input, "the JSON description")->required();
    build->add_option("OUT", opts->output, "the dictionary file to write (its base name is the table name)")->required();
    build->add_flag("--force", opts->replace, "replace OUT when it exists");
    build->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string err, target;
        // The file a link points to is written through the link itself, which names the table.
        if (hostFile_prepareOutput(opts->output, opts->replace, &target, &err) != HOST_SUCCESS ||
            fileTableJson_build(opts->input, opts->output, opts->replace, &err) != PQLIB_SUCCESS) {
            report(err);
            status = 1;
        }
    });

    CLI::App* dump = table->add_subcommand("dump", "write a dictionary file as JSON on standard output");
    dump->add_option("FILE", opts->file, "the dictionary file")->required();
    dump->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string out, err;
        if (fileTableJson_dump(opts->file, out, &err) != PQLIB_SUCCESS) {
            report(err);
            status = 1;
            return;
        }
        // stdout receives the JSON only on success, so a failed dump prints nothing there.
        guard.data() << out;
    });

    CLI::App* csv = table->add_subcommand("exportcsv", "export the whole table of a dictionary file as CSV");
    csv->add_option("FILE", opts->file, "the dictionary file")->required();
    csv->add_option("OUT", opts->output, "the CSV file to write")->required();
    csv->add_option("--settings", opts->settings, "a CSV settings file giving the separator and the columns");
    csv->add_flag("--force", opts->replace, "replace OUT when it exists");
    csv->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string err;
        FILECSV_EXPORTSETTINGS settings = fileTableJson_defaultExportSettings();
        // The settings file is read only when given, and its loading failure stops the export.
        // Without one, the default export settings apply.
        if ((!opts->settings.empty() && fileTableJson_loadExportSettings(opts->settings, settings, &err) != PQLIB_SUCCESS) ||
            fileTableJson_exportCsv(opts->file, opts->output, settings, &err, opts->replace) != PQLIB_SUCCESS) {
            report(err);
            status = 1;
        }
    });

    CLI::App* importcsv = table->add_subcommand("importcsv", "import a CSV file into a new dictionary file");
    importcsv->add_option("CSV", opts->file, "the CSV file")->required();
    importcsv->add_option("OUT", opts->output, "the dictionary file to write (its base name is the table name)")->required();
    importcsv->add_option("--settings", opts->settings,
                          "a CSV settings file giving the separator, the lines to skip and the columns");
    importcsv->add_flag("--force", opts->replace, "replace OUT when it exists");
    importcsv->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string err;
        FILECSV_SETTINGS settings = fileTableJson_defaultImportSettings();
        if (!opts->settings.empty() && fileCSV_loadSettingsFile(settings, opts->settings, &err) != PQLIB_SUCCESS) {
            // A settings loader that gives no reason still yields a message naming the file.
            report(err.empty() ? "cannot read the settings file '" + opts->settings + "'" : err);
            status = 1;
            return;
        }
        FILECSV_IMPORTRESULT result;
        // The skipped lines are printed before the failure, so both reach stderr.
        int done = fileTableJson_importCsv(opts->file, opts->output, settings, opts->replace, userName(), &result, &err);
        reportSkipped(result);
        if (done != PQLIB_SUCCESS) {
            report(err);
            status = 1;
            return;
        }
        // The summary goes to stderr: 40 features with 2 problems gives "... 40 features were
        // imported from 'a.csv' into 'b'; 2 lines were skipped".
        std::cerr << "kestraline: " << result.featuresImported << " features were imported from '" << opts->file
                  << "' into '" << opts->output << "'";
        if (!result.problems.empty()) std::cerr << "; " << result.problems.size() << " lines were skipped";
        std::cerr << "\n";
    });

    CLI::App* info = table->add_subcommand("info", "list the header fields and the feature counts of a dictionary file");
    info->add_option("FILE", opts->file, "the dictionary file")->required();
    info->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string out, err;
        if (fileTableJson_info(opts->file, out, &err) != PQLIB_SUCCESS) {
            report(err);
            status = 1;
            return;
        }
        guard.data() << out;
    });

    // Database disciplines: the database of a File DSN, named by the DSN's path.
    CLI::App* storedb = table->add_subcommand("storedb", "store the tables of dictionary files in the database of a File DSN");
    storedb->add_option("DSN", opts->dsn, "the File DSN of the database")->required();
    storedb->add_option("FILES", opts->files, "the dictionary files (each table replaces the one of its name)")->required();
    storedb->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string err;
        // storedb is the only subcommand that passes true as the attach's third argument.
        if (ftmDBTool_attach(opts->dsn, &err, true) != PQLIB_SUCCESS) {
            report(err);
            status = 1;
            return;
        }
        // Stops at the first file that fails. Tables stored before it stay stored, and the
        // database is still disconnected.
        for (const std::string& file : opts->files)
            if (ftmDBTool_storeDictionary(file, &err) != PQLIB_SUCCESS) {
                report(err);
                status = 1;
                break;
            }
        pqDB_disconnectDatabase();
    });

    CLI::App* listdb = table->add_subcommand("listdb", "list the feature tables in the database of a File DSN");
    listdb->add_option("DSN", opts->dsn, "the File DSN of the database")->required();
    listdb->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string out, err;
        // The list runs only after a successful attach.
        if (ftmDBTool_attach(opts->dsn, &err) != PQLIB_SUCCESS || ftmDBTool_list(out, &err) != PQLIB_SUCCESS) {
            report(err);
            status = 1;
        } else {
            guard.data() << out;
        }
        pqDB_disconnectDatabase();
    });

    CLI::App* dumpdb = table->add_subcommand("dumpdb", "write a feature table of a database as JSON on standard output");
    dumpdb->add_option("DSN", opts->dsn, "the File DSN of the database")->required();
    dumpdb->add_option("TABLE", opts->tableName, "the feature table's name")->required();
    dumpdb->callback([opts, &status] {
        OutputGuard guard;
        fixedLocale();
        std::string out, err;
        // The dump runs only after a successful attach, and its JSON reaches stdout only on
        // success.
        if (ftmDBTool_attach(opts->dsn, &err) != PQLIB_SUCCESS ||
            ftmDBTool_dump(opts->tableName, out, &err) != PQLIB_SUCCESS) {
            report(err);
            status = 1;
        } else {
            guard.data() << out;
        }
        pqDB_disconnectDatabase();
    });
}
