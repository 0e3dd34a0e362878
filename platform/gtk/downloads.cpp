// Downloads of the page: each is written to a hidden partial file in the download folder and
// given its name (" (2)", " (3)" ... when taken) only once it is complete.
#include "platform/gtk/downloads.hpp"

#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "platform/system/download_folder.hpp"

namespace qorvel::platform::gtk {

namespace {

using ReportFailure = std::function<void(const std::string&, const std::string&)>;

// One job belongs to one download and lives as long as that object. A non-empty `partial` means a
// file on disk that still has to be placed or removed.
struct DownloadJob {
    std::shared_ptr<ReportFailure> report;
    std::string requested;  // the name the page gave
    std::string name;       // that name made safe
    std::string folder;
    std::string partial;    // where the bytes are being written
    bool failed = false;
};

constexpr const char* kJobKey = "qorvel-download-job";

DownloadJob* job_of(WebKitDownload* download) {
    return static_cast<DownloadJob*>(g_object_get_data(G_OBJECT(download), kJobKey));
}

// Only records and reports; cancelling the download and removing the partial file are left to the
// caller.
void fail(DownloadJob& job, const std::string& error) {
    job.failed = true;
    g_printerr("[Download] %s failed: %s\n", job.requested.c_str(), error.c_str());
    if (*job.report) (*job.report)(job.requested, error);
}

// Clearing the path makes a second call harmless, which matters because both the failed and the
// finished handler may get here for one download.
void drop_partial(DownloadJob& job) {
    if (!job.partial.empty()) g_unlink(job.partial.c_str());
    job.partial.clear();
}

// Returning TRUE tells WebKit the destination is settled here; FALSE leaves the choice to its
// default handling.
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
    DownloadJob* job = job_of(download);
    if (!job) return FALSE;
    job->requested = suggested ? suggested : "";
    job->name = system::safe_download_name(job->requested);
    auto folder = system::download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
    // A folder error is carried over into `partial`, so the one check below covers both steps and
    // `*folder` may be read after it.
    auto partial = folder ? system::make_partial_file(*folder, job->name) : Result<std::string>(err(folder.error()));
    if (!partial) {
        // Must come before the cancel: cancelling raises the "failed" signal, and on_failed stays
        // quiet only because `failed` is already set. Otherwise the page would hear of the same
        // download twice, the second time with the cancellation's text.
        fail(*job, partial.error());
        webkit_download_cancel(download);
        return TRUE;
    }
    job->folder = *folder;
    job->partial = *partial;
    gchar* uri = g_filename_to_uri(job->partial.c_str(), nullptr, nullptr);
    // The partial file is ours (made empty just now), so the download may write over it.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    DownloadJob* job = job_of(download);
    if (!job || job->failed) return;  // a failure already reported cancelled it
    fail(*job, error ? error->message : "download failed");
    drop_partial(*job);
}

void on_finished(WebKitDownload* download, gpointer) {
    DownloadJob* job = job_of(download);
    if (!job) return;
    // WebKit emits "finished" after "failed" too, so reaching this handler does not mean the bytes
    // are complete.
    if (job->failed || job->partial.empty()) {
        drop_partial(*job);
        return;
    }
    auto placed = system::place_download(job->partial, job->folder, job->name);
    if (!placed) {
        fail(*job, placed.error());
        drop_partial(*job);
        return;
    }
    // The file now has its final name, so the job gives up the old path.
    job->partial.clear();
    g_printerr("[Download] saved %s\n", placed->c_str());
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    // The job copies the shared pointer, so the callback stays alive for a running download even
    // if the context's handler is gone.
    auto* job = new DownloadJob{*static_cast<std::shared_ptr<ReportFailure>*>(data)};
    g_object_set_data_full(G_OBJECT(download), kJobKey, job,
                           [](gpointer p) { delete static_cast<DownloadJob*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void watch_downloads(WebKitWebContext* context, ReportFailure report_failure) {
    // The signal's user data is a heap-held shared pointer, deleted by the closure's notifier when
    // the handler is disconnected or the context goes away.
    auto* shared = new std::shared_ptr<ReportFailure>(std::make_shared<ReportFailure>(std::move(report_failure)));
    g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), shared,
                          [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<ReportFailure>*>(p); },
                          GConnectFlags(0));
}

}  // namespace qorvel::platform::gtk
