#pragma once
// The record navigator `data1`: joins the sheet's bound controls to the rows
// of one record source, with first/previous/next/last buttons around its
// caption. It never shows a message itself; failures are thrown to callers.
#include "store/recordset.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QToolButton;

namespace kx {

// What the navigator needs of the sheet: show a row's 216 bound texts, and
// give back what the bound controls hold now (boundColumns() order).
class BoundSheet {
public:
    virtual ~BoundSheet() = default;
    virtual void showBound(const std::vector<std::string> &texts) = 0;
    virtual std::vector<std::string> boundTexts() const = 0;
};

class DataControl : public QWidget {
    Q_OBJECT
public:
    explicit DataControl(QWidget *parent = nullptr);
    ~DataControl() override;

    void setSheet(BoundSheet *sheet) { sheet_ = sheet; }

    void setDatabaseName(const QString &path);
    QString DatabaseName() const { return databaseName_; }
    // `queryText`: the text a query wrote into the query columns, which the
    // source filters on (see Recordset::open).
    void setRecordSource(const QString &source, std::optional<std::string> queryText = std::nullopt)
    {
        recordSource_ = source;
        queryText_ = std::move(queryText);
    }
    QString RecordSource() const { return recordSource_; }

    // Opens the database if needed and re-runs the source; the first row is
    // shown. An unsaved new row is dropped, also when the re-run fails.
    void Refresh();
    // Writes the bound controls into the current row (inserting after AddNew).
    void UpdateRecord();
    // Shows the current row's stored values again.
    void UpdateControls();

    QString Caption() const;
    void setCaption(const QString &text);

    bool isOpen() const { return recordset_ != nullptr; }
    // The record set; throws Failure(kErrNoCurrentRecord) before it is open.
    Recordset &recordset();
    RecipeDatabase *database() { return db_.get(); }

    // The four buttons (first, previous, next, last).
    void setButtonsEnabled(bool enabled);
    QToolButton *button(int i) const { return buttons_[i]; }

signals:
    // After the shown row changed (a move, a re-run, AddNew, UpdateControls).
    void rowShown();

private:
    void showCurrent();
    void userMove(int which);

    BoundSheet *sheet_ = nullptr;
    QString databaseName_;
    QString recordSource_ = QString::fromUtf8(kRecipeTable);
    std::optional<std::string> queryText_;
    std::unique_ptr<RecipeDatabase> db_;
    std::unique_ptr<Recordset> recordset_;
    QLabel *caption_;
    QToolButton *buttons_[4];
};

} // namespace kx
