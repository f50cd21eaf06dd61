#pragma once
// The main window's controls as the operator meets them, found by their names: tests
// type and click where a user would, without reaching into the window's members.
#include "logbook/main_window.h"
#include "logbook/partial_calls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTableView>
#include <QTableWidget>

#include <memory>

struct MainControls {
    explicit MainControls(TForm1& m) : form(m) {}

    template <class T> T* find(const char* name) const {
        T* w = form.findChild<T*>(QLatin1String(name));
        Q_ASSERT_X(w, "MainControls", name);
        return w;
    }

    TForm1& form;
    QLineEdit* Edit1 = find<QLineEdit>("Edit1");
    QLineEdit* Edit2 = find<QLineEdit>("Edit2");
    QLineEdit* Edit3 = find<QLineEdit>("Edit3");
    QLineEdit* Edit4 = find<QLineEdit>("Edit4");
    QLineEdit* Edit5 = find<QLineEdit>("Edit5");
    QLineEdit* Edit6 = find<QLineEdit>("Edit6");
    QComboBox* ComboBox1 = find<QComboBox>("ComboBox1");
    QComboBox* ComboBox2 = find<QComboBox>("ComboBox2");
    QComboBox* ComboBox3 = find<QComboBox>("ComboBox3");
    QLineEdit* MaskEdit1 = find<QLineEdit>("MaskEdit1");
    QLineEdit* MaskEdit2 = find<QLineEdit>("MaskEdit2");
    QCheckBox* CheckBox1 = find<QCheckBox>("CheckBox1");
    QCheckBox* CheckBox2 = find<QCheckBox>("CheckBox2");
    QPushButton* SpeedButton1 = find<QPushButton>("SpeedButton1");
    QPushButton* SpeedButton8 = find<QPushButton>("SpeedButton8");
    QPushButton* SpeedButton10 = find<QPushButton>("SpeedButton10");
    QFrame* Panel3 = find<QFrame>("Panel3");
    QFrame* Panel11 = find<QFrame>("Panel11");
    QTableView* StringGrid1 = find<QTableView>("StringGrid1");
    QTableWidget* StringGrid2 = find<QTableWidget>("StringGrid2");
    QListView* ListBox1 = find<QListView>("ListBox1");
    zel::PartialCallList* ListBox1Items = qobject_cast<zel::PartialCallList*>(ListBox1->model());
    QSplitter* GridSplitter = find<QSplitter>("GridSplitter");
    QWidget* ContactPanelHost = find<QWidget>("ContactPanelHost");
    QLabel* Label33 = find<QLabel>("Label33");
    QLabel* Label34 = find<QLabel>("Label34");
    QLabel* Label37 = find<QLabel>("Label37");
    QLabel* Label39 = find<QLabel>("Label39");
    QLabel* Label40 = find<QLabel>("Label40");
    QLabel* Label42 = find<QLabel>("Label42");
    QLabel* Label44 = find<QLabel>("Label44");
    QLabel* Label46 = find<QLabel>("Label46");
    QLabel* Label49 = find<QLabel>("Label49");
    QLabel* Label50 = find<QLabel>("Label50");
    QLabel* Label57 = find<QLabel>("Label57");
    QLabel* Label58 = find<QLabel>("Label58");
    QLabel* Label59 = find<QLabel>("Label59");
    QLabel* Label61 = find<QLabel>("Label61");
    QLabel* Label64 = find<QLabel>("Label64");
    QLabel* Label65 = find<QLabel>("Label65");
    QLabel* Label67 = find<QLabel>("Label67");
    QLabel* Label68 = find<QLabel>("Label68");
    QList<QLabel*> StatusBar1 = [this] {
        QList<QLabel*> panels;
        for (int i = 0; i < 8; ++i)
            panels << find<QLabel>(QStringLiteral("StatusPanel%1").arg(i).toLatin1().constData());
        return panels;
    }();
};

inline MainControls ui(TForm1& m) {
    return MainControls(m);
}
inline MainControls ui(TForm1* m) {
    return MainControls(*m);
}
inline MainControls ui(const std::unique_ptr<TForm1>& m) {
    return MainControls(*m);
}
