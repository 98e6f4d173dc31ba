/*
 * Talks to the CUPS server to read a queue's state and to hand it a PDF as one job. ReadQueueState
 * looks the queue up by name and asks for its state message in a separate IPP request. It makes
 * that request only when the queue rejects jobs or is stopped. SubmitJob creates the job with its
 * options, streams the PDF in chunks and finishes the document; on any failure it cancels the job.
 * Both report errors through lastCupsError, which reads CUPS's last-error state, so it must run
 * right after the failing call.
 */
#include "report/ui/printqueue.h"

#include <QPageSize>

#include <cups/cups.h>

namespace rpt {

namespace {

// What CUPS answered last, in the operator's words.
QString lastCupsError()
{
    // Several IPP statuses share one wording, and any status not listed gets a generic refusal.
    // The server's own detail text, when there is any, is appended in full-width brackets.
    const ipp_status_t status = cupsLastError();
    const QString detail = QString::fromUtf8(cupsLastErrorString());
    QString text;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: text = QStringLiteral("打印机不接受新的打印任务"); break;
    case IPP_STATUS_ERROR_NOT_FOUND: text = QStringLiteral("打印服务中没有这台打印机"); break;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL: text = QStringLiteral("无法连接打印服务"); break;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED: text = QStringLiteral("没有使用这台打印机的权限"); break;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED: text = QStringLiteral("打印机不支持PDF文档"); break;
    default: text = QStringLiteral("打印服务拒绝了打印任务"); break;
    }
    return detail.isEmpty() ? text : QStringLiteral("%1（%2）").arg(text, detail);
}

// The queue's printer-state-message, which cupsreject -r and cupsdisable -r set.
QString stateMessage(cups_dest_t* dest)
{
    // A destination without printer-uri-supported gets an ipp URI built from localhost, the
    // default IPP port and the queue name. qstrncpy cuts a longer URI to the buffer.
    char uri[1024];
    if (const char* supported = cupsGetOption("printer-uri-supported", dest->num_options, dest->options))
        qstrncpy(uri, supported, sizeof uri);
    else
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         dest->name);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-message");
    // cupsDoRequest frees the request itself, so only the response needs ippDelete. No response
    // leaves the message empty.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString message;
    if (response) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_ZERO))
            message = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
        ippDelete(response);
    }
    return message;
}

}  // namespace

QueueState ReadQueueState(const QString& printer)
{
    QueueState state;
    const QByteArray name = printer.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    // An unknown queue returns the default state with found false, and nothing else is read.
    if (!dest)
        return state;
    state.found = true;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // A queue that does not report the option is taken as accepting; both true and 1 count as yes.
    state.accepting = !accepting || qstrcmp(accepting, "true") == 0 || qstrcmp(accepting, "1") == 0;
    const char* ippState = cupsGetOption("printer-state", dest->num_options, dest->options);
    // A missing printer-state means not stopped.
    state.stopped = ippState && QByteArray(ippState).toInt() == IPP_PSTATE_STOPPED;
    // The extra server round trip is made only when there is something to explain to the operator.
    if (!state.accepting || state.stopped)
        state.message = stateMessage(dest);
    cupsFreeDests(1, dest);
    return state;
}

int SubmitJob(const QueueJob& job, QString* error)
{
    const QByteArray name = job.printer.toUtf8();
    const QByteArray title = job.title.toUtf8();
    // The options Qt's own CUPS printing gives a job: the sheet, copies, collation, orientation.
    cups_option_t* options = nullptr;
    int count = 0;
    // An empty sheet sends no media option and leaves the queue's default paper. With ExactMatch,
    // a size that equals no standard paper becomes a custom size key rather than the nearest
    // standard one.
    if (!job.firstSheet.isEmpty()) {
        const QPageSize sheet(job.firstSheet, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        count = cupsAddOption("media", sheet.key().toUtf8().constData(), count, &options);
    }
    // Copies and Collate are sent only for two or more copies, since collation means nothing for
    // one.
    if (job.copies > 1) {
        count = cupsAddOption("copies", QByteArray::number(job.copies).constData(), count, &options);
        if (job.collate)
            count = cupsAddOption("Collate", "True", count, &options);
    }
    if (job.landscape)
        count = cupsAddOption("landscape", "", count, &options);

    // cupsCreateJob gives 0 or less on failure; the options are freed right after it either way.
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (id <= 0) {
        *error = lastCupsError();
        return 0;
    }
    // The trailing 1 marks this as the job's last document.
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1)
                == HTTP_STATUS_CONTINUE;
    // Writes go out in 64 KiB pieces: a 150 KiB PDF goes as 64, 64 and 22 KiB. The loop stops at
    // the first write that does not get HTTP continue.
    constexpr qsizetype kChunk = 64 * 1024;
    for (qsizetype at = 0; sent && at < job.pdf.size(); at += kChunk)
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.pdf.constData() + at,
                                    size_t(qMin(kChunk, job.pdf.size() - at)))
               == HTTP_STATUS_CONTINUE;
    // Finishing reads the server's answer even after a failed write.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    // Statuses up to IPP_STATUS_OK_CONFLICTING are IPP successes. A higher one, or a failed write,
    // cancels the job so a partial document does not print, and the result is 0.
    if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
        *error = lastCupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        return 0;
    }
    return id;
}

}  // namespace rpt
