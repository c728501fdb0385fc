/*
 * Implements `reportxlsx`, which writes a report's tables to an .xlsx workbook. The command line
 * fills the shared options, and the callback checks that exactly one source was given before
 * calling run. run validates the report name and prepares OUT. It then sets up the source: either
 * a folder of XML files, or a database attached from a File DSN with its messages routed to stderr
 * while the attach runs. It hands the source to reportFileXlsx_writeReport and detaches the
 * database afterwards.
 */
#include "cli/cliReportXlsx.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "app/report/reportFileXlsx.h"
#include "app/report/reportViewNames.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace {

struct XlsxOptions {
    std::string report, dsn, folder, out;
    bool force = false;
};

int fail(const std::string& text) {
    std::cerr << "kestraline: " << text << "\n";
    return 1;
}

// The database layer's messages (a data source that cannot be reached) go to stderr.
int messageToStderr(const std::string&, const std::string& text, PQDB_MessageKind) {
    std::cerr << "kestraline: " << text << "\n";
    return PQDB_ANSWER_CANCEL;
}

// OUT is prepared before any source is touched, so an existing workbook without --force fails
// without attaching a database.
int run(const XlsxOptions& o) {
    if (!reportViewNames_isValidReportName(o.report))
        return fail("'" + o.report + "' is not a report name: use 1 to 20 letters, digits and underscores");
    std::string target, error;
    if (hostFile_prepareOutput(o.out, o.force, &target, &error) != HOST_SUCCESS) return fail(error);
    ReportViewSource source;
    source.reportName = o.report;
    // --folder wins this branch; --dsn and --folder cannot both be given, and the callback refuses
    // when neither is given.
    if (!o.folder.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.folder, ec)) return fail("the report folder '" + o.folder + "' does not exist");
        source.storage = ReportViewStorage::NativeFile;
        source.folder = o.folder;
    } else {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(o.dsn, ec)) return fail("the File DSN '" + o.dsn + "' does not exist");
        // The DSN path is split into a name and a folder: "db/reports.dsn" attaches "reports" in
        // "db", and a bare "reports.dsn" attaches "reports" in ".".
        std::filesystem::path p(o.dsn);
        // The message function is installed only for the attach and cleared straight after it.
        pqDB_setMessageFunction(messageToStderr);
        int status = pqDB_attachDatabase(p.stem().string(), p.parent_path().empty() ? "." : p.parent_path().string());
        pqDB_setMessageFunction(nullptr);
        if (status != PQLIB_SUCCESS) return fail("cannot attach the report database '" + o.dsn + "'");
    }
    ReportXlsxResult result;
    int status = reportFileXlsx_writeReport(target, source, ReportViewQueries{}, &result);
    // Runs whatever the write returned, so the attached database is released before a failure is
    // reported. The folder branch sets NativeFile and so never disconnects.
    if (source.storage == ReportViewStorage::Database) pqDB_disconnectDatabase();
    if (status != PQLIB_SUCCESS) return fail(result.error);
    // A truncated sheet is only a warning; the command still exits 0.
    if (!result.truncatedSheet.empty())
        std::cerr << "kestraline: warning: the sheet '" << result.truncatedSheet << "' holds only the first "
                  << REPORTXLSX_MAX_ROWS << " rows of its report table\n";
    // Names OUT as the user gave it, followed by the sheets written, in the order reportFileXlsx
    // returned them.
    std::cerr << "kestraline: wrote '" << o.out << "':";
    for (const std::string& s : result.sheets) std::cerr << " " << s;
    std::cerr << "\n";
    return 0;
}

}  // namespace

void cliReportXlsx_register(CLI::App& app, int& status) {
    auto options = std::make_shared<XlsxOptions>();
    CLI::App* cmd = app.add_subcommand("reportxlsx", "write a report's tables as the sheets of an .xlsx workbook");
    cmd->add_option("--report", options->report, "the report's name")->required();
    auto* dsn = cmd->add_option("--dsn", options->dsn, "the File DSN of the report database");
    auto* folder = cmd->add_option("--folder", options->folder, "the folder of the report's XML files");
    dsn->excludes(folder);
    cmd->add_flag("--force", options->force, "replace an existing workbook");
    cmd->add_option("OUT", options->out, "the workbook to write (.xlsx)")->required();
    // A ValidationError thrown from the callback is reported by CLI11 like any other usage error,
    // so a call without --dsn or --folder fails before run.
    cmd->callback([options, cmd, &status]() {
        if (options->dsn.empty() && options->folder.empty())
            throw CLI::ValidationError("--dsn or --folder", "one of them is needed");
        status = run(*options);
        (void)cmd;
    });
}
