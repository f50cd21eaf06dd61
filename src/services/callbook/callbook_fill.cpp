#include "services/callbook/callbook_fill.h"

#include "logbook/log_columns.h"

namespace zel {

namespace {

enum Slot { Name, Address1, Address2, Zip, Country, Locator, Email, Qsl, SlotCount };

void fillEmpty(ContactCells& c, int slot, const QString& value) {
    if (c[slot].isEmpty() && !value.isEmpty()) c[slot] = value;
}

void overwrite(ContactCells& c, int slot, const QString& value) {
    if (!value.isEmpty()) c[slot] = value;
}

} // namespace

ContactCells contactCellsOf(const LogRow& row) {
    ContactCells c;
    for (int i = 0; i < SlotCount; ++i)
        c << row.value(colNombre + i);
    return c;
}

void setContactCells(LogRow& row, const ContactCells& cells) {
    while (row.size() < int(colNombre) + int(SlotCount))
        row.append(QString());
    for (int i = 0; i < SlotCount; ++i)
        row[colNombre + i] = cells.value(i);
}

QString fillContact(ContactCells& c, CallbookService service, const QString& reply, FillRule rule) {
    while (c.size() < SlotCount)
        c << QString();
    const CallbookValues v = valuesFromReply(service, reply);
    if (service == CallbookService::QRZ) {
        if (rule == FillRule::GridMenu)
            for (int s : {Name, Address1, Address2, Zip, Country, Email, Qsl})
                c[s].clear();
        auto put = rule == FillRule::Bulk ? overwrite : fillEmpty;
        put(c, Name, v.name);
        put(c, Address1, v.address1);
        put(c, Address2, v.address2);
        put(c, Country, v.country);
        return {};
    }
    if (rule == FillRule::GridMenu)
        for (int s = 0; s < SlotCount; ++s)
            c[s].clear();
    fillEmpty(c, Name, v.name);
    fillEmpty(c, Address1, v.address1);
    fillEmpty(c, Address2, v.address2);
    fillEmpty(c, Zip, v.zip);
    fillEmpty(c, Country, v.country);
    fillEmpty(c, Email, v.email);
    QString locator;
    if (rule == FillRule::AfterChange) {
        if (c[Locator].isEmpty() && !v.locator.isEmpty()) locator = v.locator;
    } else if (!v.locator.isEmpty()) {
        locator = v.locator;
    }
    if (!locator.isEmpty()) c[Locator] = locator;
    overwrite(c, Qsl, v.qslRoutes);
    return locator;
}

} // namespace zel
