#pragma once
// One field of a table, as its table's description (core/storecolumns.h)
// holds it and the text rule (core/storedtext.h) reads it.
#include <array>

// What a field holds.
enum class FieldShape {
    Value,         // a number, a date, a flag, a key: written as given
    SingleValue,   // a name, a code, a single value (core/textutil.h TextShape::SingleValue)
    FreeText,      // an address, a remark, a model: line breaks and tabs kept
};

// What a field's value is beyond its shape: how a sheet's cell is read
// into it when it is imported (import/importcell.h).
enum class FieldKind {
    Plain,                // a text as its shape says; a key, a flag, a choice
    Code,                 // a code kept as text (学号, 编号, 电话): full-width digits and letters as ASCII
    Number,               // a decimal number
    Date,                 // a date
    CycleStartDate,       // a date a payment cycle starts from (core/clock.h DateCarriesOn)
    CycleStartDateTime,   // the same, with its time of day
};

// One field of a table.
struct FieldEntry {
    const char* column = nullptr;    // as in SQL
    const char* caption = "";        // as the screens label the field
    FieldShape shape = FieldShape::Value;
    FieldKind kind = FieldKind::Plain;
    int length = 0;                  // a text's declared length (0: none)
    // The columns ("table.column") a clerk picks the field's text from, or
    // the program copies into it: a text they hold passes the text rule as
    // stored (core/storedtext.h).
    std::array<const char*, 4> from = {};
    // A text the program composes (a message from its template, a numbering
    // rule's example): only its length is held at the store; what the clerk
    // types into it is judged where it is typed.
    bool composed = false;
    bool isText() const { return shape != FieldShape::Value; }
};
