/*
 * Backs a lookup list with rows read page by page. restart replaces the fetch and reads its first
 * page. fetchMore asks the same fetch for the next page, at an offset equal to the rows already
 * held, and appends what comes back.
 */
#include "receipts/ui/pagedrecordmodel.h"

PagedRecordModel::PagedRecordModel(const QStringList& headers, const QStringList& fields, int pageSize, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers), m_fields(fields), m_pageSize(pageSize)
{
}

void PagedRecordModel::restart(Fetch fetch)
{
    beginResetModel();
    m_fetch = std::move(fetch);
    m_rows = m_fetch ? m_fetch(m_pageSize, 0) : QList<QSqlRecord>();
    // A full first page means more may follow: with a page size of 50, reading 50 rows sets m_more
    // and 49 clears it. No fetch gives no rows.
    m_more = m_rows.size() == m_pageSize;
    endResetModel();
}

QSqlRecord PagedRecordModel::record(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QSqlRecord();
}

int PagedRecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int PagedRecordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

QVariant PagedRecordModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return QVariant();
    return m_rows.at(index.row()).value(m_fields.at(index.column())).toString();
}

QVariant PagedRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool PagedRecordModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more && m_fetch; }

void PagedRecordModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const QList<QSqlRecord> more = m_fetch(m_pageSize, int(m_rows.size()));
    // A short or empty page ends fetching; an empty one inserts nothing, so the view sees no empty
    // insert.
    m_more = more.size() == m_pageSize;
    if (more.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + more.size()) - 1);
    m_rows += more;
    endInsertRows();
}
