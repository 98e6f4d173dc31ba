#include "core/ui/recordfollower.h"

#include "core/ui/reportlist.h"

#include <QHash>

namespace {

// Finds a record's row by its key through an index of the keys, made when
// first needed and again after the rows were refilled, sorted or removed;
// appended rows are added to it.
class RecordFollower : public QObject {
public:
    RecordFollower(ReportList* list, RecordKind kind, int hiddenKey, RecordRowReader readRow)
        : QObject(list), m_list(list), m_kind(kind), m_hiddenKey(hiddenKey), m_readRow(std::move(readRow))
    {
        ListModel* model = list->rows();
        const auto forget = [this] { m_indexed = false; };
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::rowsMoved, this, forget);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            if (!m_indexed || first != m_indexedRows) {
                m_indexed = false;
                return;
            }
            for (int row = first; row <= last; ++row)
                m_rowOfKey.insert(keyAt(row), row);
            m_indexedRows = last + 1;
        });
        connect(&RecordEvents::instance(), &RecordEvents::recordsWritten, this, &RecordFollower::follow);
    }

private:
    qint64 keyAt(int row) const { return m_list->hiddenText(row, m_hiddenKey).toLongLong(); }

    int rowOf(qint64 key)
    {
        if (m_indexed) {
            const int row = m_rowOfKey.value(key, -1);
            if (row < 0 || (row < m_list->rowCount() && keyAt(row) == key))
                return row;
        }
        m_rowOfKey.clear();
        m_indexedRows = m_list->rowCount();
        m_rowOfKey.reserve(m_indexedRows);
        for (int row = 0; row < m_indexedRows; ++row)
            m_rowOfKey.insert(keyAt(row), row);
        m_indexed = true;
        return m_rowOfKey.value(key, -1);
    }

    void follow(const QList<RecordEvent>& events)
    {
        int added = -1;
        for (const RecordEvent& e : events) {
            if (e.kind != m_kind)
                continue;
            QStringList cells;
            const int row = rowOf(e.key);
            if ((row < 0 && e.action == RecordAction::Changed) || !m_readRow(e.key, &cells))
                continue;
            if (row >= 0)
                m_list->rows()->setRowCells(row, cells);
            else
                added = m_list->appendRow(cells, false);
        }
        if (added >= 0)
            m_list->selectRow(added);
    }

    ReportList* m_list;
    RecordKind m_kind;
    int m_hiddenKey;
    RecordRowReader m_readRow;
    QHash<qint64, int> m_rowOfKey;
    int m_indexedRows = 0;
    bool m_indexed = false;
};

}   // namespace

void FollowRecords(ReportList* list, RecordKind kind, int hiddenKey, RecordRowReader readRow)
{
    new RecordFollower(list, kind, hiddenKey, std::move(readRow));
}
