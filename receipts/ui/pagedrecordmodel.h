#pragma once
// The rows of a lookup list, read a page at a time. The list view asks for the
// next page when it is scrolled to its end (canFetchMore/fetchMore), so every
// row can be reached while a keystroke's refresh reads only the first page.
// The model owns the rows it has read; the fetch function, given by the
// owner at each restart, reads one page and never throws.
#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <functional>

class PagedRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads at most limit rows from row offset on; fewer means the end.
    using Fetch = std::function<QList<QSqlRecord>(int limit, int offset)>;

    // One column per field, captioned by the header at the same place.
    PagedRecordModel(const QStringList& headers, const QStringList& fields, int pageSize, QObject* parent = nullptr);

    // Starts over: the first page of fetch becomes the rows.
    void restart(Fetch fetch);
    // The whole record behind a row; an empty record outside the rows.
    QSqlRecord record(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QStringList m_headers;
    QStringList m_fields;
    int m_pageSize;
    Fetch m_fetch;
    QList<QSqlRecord> m_rows;
    bool m_more = false;   // the last page read was full
};
