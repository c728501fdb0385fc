/*
 * Implements `dgn` and its five subcommands: import, export, dump, info and check. Each callback
 * runs its work inside guarded, which turns an exception into a reported error and status 1. All
 * of them share one DgnOptions filled by the parser. Errors go through report to the message
 * centre and stderr, so standard output carries only data: dump's JSON, info's listing and check's
 * damage lines. Design files are opened read-only by openReadOnly and closed by a unique_ptr on
 * every path.
 */
#include "cli/cliDgn.h"

#include <iostream>
#include <memory>

#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostDgn7Write.h"
#include "host/hostDgnJson.h"
#include "host/hostDgnLock.h"
#include "host/hostDrawingOpen.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"

namespace {

// One set of options serves every subcommand, since only one runs at a time; --force of import or
// export sets replace.
struct DgnOptions {
    std::string input, output, file;
    bool replace = false;
    bool withIds = false;
};

// Errors go to stderr, so that dump's JSON on stdout stays clean, and to the message centre's
// history and session log.
void report(const std::string& text) {
    hostMsg_setTerminal(false);
    hostMsg_error(text);
    std::cerr << "kestraline: " << text << "\n";
}

// Runs a subcommand's work; anything it throws ends it with a message and status 1 instead of
// ending the process.
template <class Fn>
void guarded(const char* what, int& status, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        report(std::string("dgn ") + what + " stopped: " + e.what());
        status = 1;
    } catch (...) {
        report(std::string("dgn ") + what + " stopped on an unexpected error");
        status = 1;
    }
}

// Returns 0 or 1 so that callers can store the result straight into status; the drawing note, when
// there is one, goes to stderr without failing.
int openReadOnly(const std::string& path, HostDgnFile** f) {
    std::string err;
    if (hostDgn_open(path, true, f, &err) != HOST_SUCCESS) {
        report(err);
        return 1;
    }
    if (!hostDgn_drawingNote(*f).empty()) std::cerr << "kestraline: " << hostDgn_drawingNote(*f) << "\n";
    return 0;
}

}  // namespace

void cliDgn_register(CLI::App& app, int& status) {
    auto opts = std::make_shared<DgnOptions>();
    CLI::App* dgn = app.add_subcommand("dgn", "author, inspect and export design files");
    dgn->require_subcommand(1);

    CLI::App* imp = dgn->add_subcommand("import", "build a design file from its JSON description, a DGN version 7 or a DXF drawing");
    imp->add_option("IN", opts->input, "the JSON file or drawing (its format is told from its content)")->required();
    imp->add_option("OUT", opts->output, "the design file to write")->required();
    imp->add_flag("--force", opts->replace, "replace OUT when it exists");
    imp->callback([opts, &status] {
        guarded("import", status, [&] {
            std::string err, target, summary;
            HostDrawingFormatKind kind = HOST_DRAWING_UNKNOWN;
            // The format is read from the file's content; an unknown kind is not refused here and
            // is passed to the JSON importer below.
            if (hostDrawingFormat_ofFile(opts->input, &kind, &err) != HOST_SUCCESS) {
                report(err);
                status = 1;
                return;
            }
            if (kind != HOST_DRAWING_UNKNOWN && !hostDrawingFormat_isReadable(kind)) {
                report(hostDrawingFormat_refusal(opts->input, kind));
                status = 1;
                return;
            }
            // A design file as input is refused, since importing it would only copy it.
            if (kind == HOST_DRAWING_CONTAINER) {
                report("'" + opts->input + "' is a design file already; nothing was written");
                status = 1;
                return;
            }
            bool drawing = kind == HOST_DRAWING_DGN7 || kind == HOST_DRAWING_DXF;
            // The output is prepared first, and when that fails the import does not run. DGN7 and
            // DXF go through the drawing importer, which fills summary; any other kind is read as
            // JSON.
            if (hostFile_prepareOutput(opts->output, opts->replace, &target, &err) != HOST_SUCCESS ||
                (drawing ? hostDrawingOpen_import(opts->input, kind, target, opts->replace, &summary, &err)
                         : hostDgnJson_import(opts->input, target, opts->replace, &err)) != HOST_SUCCESS) {
                report(err);
                status = 1;
                return;
            }
            if (!summary.empty()) std::cerr << "kestraline: " << summary << "\n";
        });
    });

    CLI::App* exp = dgn->add_subcommand("export", "write a design file as a DGN version 7 drawing");
    exp->add_option("DESIGN", opts->file, "the design file (or drawing)")->required();
    exp->add_option("OUT", opts->output, "the DGN version 7 drawing to write")->required();
    exp->add_flag("--force", opts->replace,
                  "write what DGN version 7 can hold and list what was left out; replace OUT when it exists");
    exp->callback([opts, &status] {
        guarded("export", status, [&] {
            std::string err, target;
            if (hostFile_prepareOutput(opts->output, opts->replace, &target, &err) != HOST_SUCCESS) {
                report(err);
                status = 1;
                return;
            }
            // Never over a drawing that a session is writing (it would write its own back at its
            // end); the target's own journal, if it was a design file, goes with its content.
            HostDgnLock* lock = nullptr;
            bool elsewhere = false;
            // The lock on the target is taken before the source is opened. When taking it or
            // settling the journal fails, the lock is released here, because the guard below does
            // not exist yet.
            if (hostDgnLock_take(target, &lock, &elsewhere, &err) != HOST_SUCCESS ||
                hostDgnLock_settleJournal(target, &err) != HOST_SUCCESS) {
                // elsewhere marks a target locked by another session, so the message adds that
                // nothing was written.
                report(elsewhere ? err + "; nothing was written" : err);
                hostDgnLock_release(lock);
                status = 1;
                return;
            }
            std::unique_ptr<HostDgnLock, void (*)(HostDgnLock*)> unlocker(lock, hostDgnLock_release);
            HostDgnFile* f = nullptr;
            // openReadOnly's 0 or 1 becomes the status; on 1, unlocker still releases the lock.
            if ((status = openReadOnly(opts->file, &f)) != 0) return;
            std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(f, hostDgn_close);
            HostDgn7WriteReport rep;
            if (hostDgn7Write_file(f, target, opts->replace, &rep, &err) != HOST_SUCCESS) {
                report(err);
                status = 1;
                return;
            }
            // Everything DGN version 7 could not hold is listed on stderr, then the counts of
            // elements unchanged and encoded.
            for (auto& what : rep.leftOut) std::cerr << "kestraline: not in '" << opts->output << "': " << what << "\n";
            std::cerr << "kestraline: wrote '" << opts->output << "': " << rep.unchanged << " elements unchanged, " << rep.encoded
                      << " encoded\n";
        });
    });

    CLI::App* dump = dgn->add_subcommand("dump", "write a design file as JSON on standard output");
    dump->add_option("FILE", opts->file, "the design file")->required();
    dump->add_flag("--ids", opts->withIds, "add each element's id and file position");
    dump->callback([opts, &status] {
        guarded("dump", status, [&] {
            HostDgnFile* f = nullptr;
            if ((status = openReadOnly(opts->file, &f)) != 0) return;
            std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(f, hostDgn_close);
            std::string err;
            int rc = hostDgnJson_dump(f, opts->withIds, std::cout, &err);
            // The file is closed right after dumping, before standard output is flushed and
            // checked.
            closer.reset();
            std::cout.flush();
            // A failed standard output is reported instead of any error from the dump itself.
            if (!std::cout) {
                report("'" + opts->file + "': the JSON could not be written to standard output");
                status = 1;
                return;
            }
            if (rc != HOST_SUCCESS) {
                report(err);
                status = 1;
            }
        });
    });

    CLI::App* info = dgn->add_subcommand("info", "list models, references and element counts by type");
    info->add_option("FILE", opts->file, "the design file")->required();
    info->callback([opts, &status] {
        guarded("info", status, [&] {
            HostDgnFile* f = nullptr;
            if ((status = openReadOnly(opts->file, &f)) != 0) return;
            std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(f, hostDgn_close);
            std::string err;
            int rc = hostDgnJson_info(f, std::cout, &err);
            if (rc != HOST_SUCCESS) {
                report(err);
                status = 1;
            }
        });
    });

    CLI::App* check = dgn->add_subcommand("check", "decode every element and table, list what is damaged");
    check->add_option("FILE", opts->file, "the design file")->required();
    check->callback([opts, &status] {
        guarded("check", status, [&] {
            HostDgnFile* f = nullptr;
            if ((status = openReadOnly(opts->file, &f)) != 0) return;
            std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(f, hostDgn_close);
            std::vector<HostDgnDamage> damage;
            // found is the count of damages; each damage is printed on standard output, and any
            // damage at all makes the status 1.
            size_t found = hostDgnCheck_all(f, damage);
            // The report is the command's data: one line for each damage, on standard output.
            for (auto& d : damage) std::cout << hostDgnJson_validUtf8(hostDgnCheck_text(f, d), nullptr) << "\n";
            if (found) {
                report("'" + opts->file + "': " + std::to_string(found) + (found == 1 ? " damage" : " damages") + " found");
                status = 1;
            } else {
                std::cerr << "kestraline: '" << opts->file << "': no damage found\n";
            }
        });
    });
}
