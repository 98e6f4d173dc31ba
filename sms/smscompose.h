#pragma once
// The rules behind the compose dialog and the batch window: reading the
// receiver box, queueing a written message for every receiver, previewing one
// filled message per receipt or student and queueing the preview. The windows
// only show what these return.
#include "core/kinds.h"

#include <QList>
#include <QString>
#include <functional>

class Database;
struct SmsSettings;

// One receiver per line: a number, optionally "," and a name (everything after
// the first comma, untouched). Empty lines and numbers that do not normalise
// to a mobile number are left out.
struct SmsReceiver {
    QString mobile;
    QString name;
};
QList<SmsReceiver> ParseSmsReceivers(const QString& text);
// The line a picked student adds to the receiver box (empty when the phone
// holds no mobile number).
QString SmsReceiverLine(const QString& phone, const QString& name);

// The text a written message is queued with: trimmed, every CR and LF
// removed, then the signature.
QString ComposedSmsText(const QString& content, const QString& signature);

struct ComposeOutcome {
    enum Focus { Receivers, Content };
    QString message;        // the information box to show
    Focus focus = Receivers;
    bool queued = false;    // rows were queued: empty the receivers, reset the content
    int count = 0;
};
// Sends from the compose dialog: checks the boxes and queues one row per valid
// receiver, all with the same creation time, in one transaction. receiptId 0 is a
// free message (source 5), otherwise one about that receipt (source 3).
// filledContent is the text the program last put into the content box (a
// template filled with the receipt's fields, a phrase, the signature): what
// the clerk typed beside it is held to the content's rule, what the program
// filled in from stored records is sent as it is. A receiver's name passes
// when the database holds it (a student picked from the list).
ComposeOutcome QueueComposedSms(Database& db, const QString& operatorName, const QString& receiverText,
                                const QString& contentText, const QString& filledContent, const QString& signature,
                                int receiptId, const QString& receiptNumber);

// One row of the batch window's preview.
struct BatchSmsRow {
    QString sentCount;      // smsqty of the receipt, jf_smsqty of the student
    QString name, sex, className, contact;
    QString mobile;         // normalised
    QString content;        // the filled message, signature included
    QString code;           // receipt number or student number
    int id = 0;             // saleid or companyid
};
// The preview for receipts (ids are saleids) or students due to pay
// (companyids), in the order given; a record that is missing, has no mobile
// number or fills to an empty message gives no row.
// settings give the line template and the company short name.
// step (optional) runs once per id, for a progress bar.
QList<BatchSmsRow> BuildBatchSmsPreview(Database& db, const SmsSettings& settings, BatchSmsTarget target, const QList<int>& ids,
                                        const QString& templateText, const QString& signature, const std::function<void()>& step = {});
// Queues the rows in the order given, each with its own creation time, in one
// transaction. False when an error rolled everything back.
bool QueueBatchSms(Database& db, const QString& operatorName, BatchSmsTarget target, const QList<BatchSmsRow>& rows,
                   const std::function<void()>& step = {});
