/*
 * Builds the transceiver dialog and ties its controls to a PttLine that keys the transmitter. The
 * constructor fills three keying buttons, an editable port box (COM1..COM15, a blank entry, then
 * detected devices), a DTR/RTS box and a hidden Hamlib group. loadChoice then copies the stored
 * settings into them. Aceptar writes the controls back and snapshots them into accepted_, which
 * alone drives keyTransmitter; Cancelar reloads from storage. The PttLine gets the serial line
 * plus catRigWhileUp, so CAT keying reaches the rig only while its panel reports a link.
 */
#include "radio/cat/transceiver_dialog.h"

#include "platform/settings_keys.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/qt_serial_control_line.h"
#include "radio/cat/rig_settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Set by the constructor, and cleared by the destructor only if it still points to that dialog.
TForm12* Form12 = nullptr;

namespace {

const QLatin1String kTransceiverKey = zel::keys::kTransceiver;
const QLatin1String kComportKey = zel::keys::kComport;
const QLatin1String kPortBoolKey = zel::keys::kPortBool;
// A port that is not one of COM1 .. COM15 (a USB adapter: /dev/ttyUSB0, /dev/ttyACM0) is
// kept by name; "Comport" then holds the blank entry, as older files expect an index.
const QLatin1String kPortNameKey = zel::keys::kPttPortName;
// COM1..COM15 take indexes 0..14 of the port box; index 15 is the blank entry that stands for a
// port kept by name.
constexpr int kComEntries = 15;

// Gives PttLine the rig only while Form13 exists and its conectado is set; the null result
// otherwise makes a CAT key-down fail.
zel::cat::RigControl* catRigWhileUp() {
    return (Form13 && Form13->conectado) ? Form13->OmniRig : nullptr;
}

} // namespace

TForm12::TForm12(zel::AppContext& ctx, TForm1* main, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    Q_UNUSED(main);
    Form12 = this;
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Transceptor"));
    setWindowModality(Qt::ApplicationModal);

    RadioGroup1 = new QGroupBox(QStringLiteral("Selección de Transceptor"), this);
    RadioGroup1Items = new QButtonGroup(this);
    auto* radioLayout = new QVBoxLayout(RadioGroup1);
    const QStringList items{QStringLiteral("Vox"), QStringLiteral("Puerto Serie"), QStringLiteral("CAT ")};
    // The button ids 0, 1 and 2 match the PttMeans values, which shownChoice relies on when it
    // casts the checked id.
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], RadioGroup1);
        RadioGroup1Items->addButton(b, i);
        radioLayout->addWidget(b);
    }

    ComboBox1 = new QComboBox(this);
    for (int i = 1; i <= 15; ++i)
        ComboBox1->addItem(QStringLiteral("COM%1").arg(i));
    // The blank entry at index 15 comes before the detected devices, so their indexes start at 16.
    ComboBox1->addItem(QString());
    for (const QString& device : zel::cat::serialDevicesPresent())
        ComboBox1->addItem(device);
    // Any other device may be typed.
    ComboBox1->setEditable(true);
    ComboBox2 = new QComboBox(this);
    ComboBox2->addItems({QStringLiteral("DTR"), QStringLiteral("RTS")});

    rigGroup = new QGroupBox(QStringLiteral("Hamlib"), this);
    auto* rigForm = new QFormLayout(rigGroup);
    rigModelBox = new QSpinBox(rigGroup);
    rigModelBox->setRange(1, 999999);
    // The model is chosen by name from Hamlib's own list; the number follows the choice.
    rigModelList = new QComboBox(rigGroup);
    for (const zel::cat::RigModelName& m : zel::cat::hamlibRigModels())
        rigModelList->addItem(m.name, m.model);
    // activated fires only on a user's choice, so the setCurrentIndex in the handler below never
    // loops back here.
    connect(rigModelList, &QComboBox::activated, this,
            [this] { rigModelBox->setValue(rigModelList->currentData().toInt()); });
    connect(rigModelBox, &QSpinBox::valueChanged, this, [this](int model) {
        // A number with no Hamlib model leaves the list on its previous entry.
        const int i = rigModelList->findData(model);
        if (i >= 0) rigModelList->setCurrentIndex(i);
    });
    rigPathEdit = new QLineEdit(rigGroup);
    rigSpeedBox = new QSpinBox(rigGroup);
    rigSpeedBox->setRange(0, 115200);
    rigForm->addRow(QStringLiteral("Equipo"), rigModelList);
    rigForm->addRow(QStringLiteral("Modelo (2 = rigctld)"), rigModelBox);
    rigForm->addRow(QStringLiteral("Puerto o host:puerto"), rigPathEdit);
    rigForm->addRow(QStringLiteral("Velocidad (0 = la del modelo)"), rigSpeedBox);
    rigGroup->setVisible(false);

    acceptButton = new QPushButton(QStringLiteral("Aceptar"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    configureButton = new QPushButton(QStringLiteral("Configurar CAT"), this);
    connect(acceptButton, &QPushButton::clicked, this, [this] { acceptClick(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClick(); });
    connect(configureButton, &QPushButton::clicked, this, [this] { configureCatClick(); });

    auto* ports = new QHBoxLayout;
    ports->addWidget(ComboBox1);
    ports->addWidget(ComboBox2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(configureButton);
    buttons->addStretch();
    buttons->addWidget(acceptButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(ports);
    layout->addWidget(rigGroup);
    layout->addLayout(buttons);

    // The keyer starts on the Qt serial port; setSerialLine can swap in another line.
    ptt_ =
        std::make_unique<zel::cat::PttLine>(std::make_unique<zel::cat::QtSerialControlLine>(), catRigWhileUp);
    loadChoice();
}

TForm12::~TForm12() {
    // The keyer unkeys on its way out; drop it while the rig panel may still be there.
    ptt_.reset();
    if (Form12 == this) Form12 = nullptr;
}

int TForm12::transceiverIndex() const {
    return RadioGroup1Items->checkedId();
}

void TForm12::setTransceiverIndex(int index) {
    if (QAbstractButton* b = RadioGroup1Items->button(index)) b->setChecked(true);
}

void TForm12::loadChoice() {
    auto& store = *ctx_.settings;
    // A malformed value leaves its own control as it was and the others still load.
    if (auto i = zel::cat::parseItemIndex(store.read(kTransceiverKey), 3))
        setTransceiverIndex(*i);
    else if (transceiverIndex() < 0)
        setTransceiverIndex(0);
    // kComEntries + 1 admits the blank entry at index 15 besides COM1..COM15.
    if (auto i = zel::cat::parseItemIndex(store.read(kComportKey), kComEntries + 1))
        ComboBox1->setCurrentIndex(*i);
    // A stored name wins over the index: a listed device is selected, and anything else is put in
    // as typed text.
    if (const QString name = store.read(kPortNameKey).trimmed(); !name.isEmpty()) {
        const int i = ComboBox1->findText(name);
        if (i >= 0)
            ComboBox1->setCurrentIndex(i);
        else
            ComboBox1->setEditText(name);
    }
    if (auto i = zel::cat::parseItemIndex(store.read(kPortBoolKey), ComboBox2->count()))
        ComboBox2->setCurrentIndex(*i);
    const zel::cat::RigSettings rig = zel::cat::readRigSettings(store);
    // Setting the model also selects it in the Hamlib list through valueChanged.
    rigModelBox->setValue(rig.model);
    rigPathEdit->setText(rig.path);
    rigSpeedBox->setValue(rig.serialSpeed);
    // Because Cancelar reloads through here, it also resets accepted_ to the stored choice.
    accepted_ = shownChoice();
}

void TForm12::acceptClick() {
    auto& store = *ctx_.settings;
    // With no button checked, checkedId is -1, and Vox (0) is stored.
    store.write(kTransceiverKey, QString::number(std::max(0, transceiverIndex())));
    const QString port = ComboBox1->currentText().trimmed();
    // findText matches exactly and case-sensitively. "COM3" is index 2 and stores 2 with no name,
    // while "com3" or "/dev/ttyUSB0" store 15 plus the name.
    const int com = ComboBox1->findText(port);
    const bool isCom = com >= 0 && com < kComEntries;
    store.write(kComportKey, QString::number(isCom ? com : kComEntries));
    store.write(kPortNameKey, isCom ? QString() : port);
    store.write(kPortBoolKey, QString::number(ComboBox2->currentIndex()));
    zel::cat::RigSettings rig = zel::cat::readRigSettings(store);
    rig.model = rigModelBox->value();
    rig.path = rigPathEdit->text().trimmed();
    rig.serialSpeed = rigSpeedBox->value();
    zel::cat::writeRigSettings(store, rig);
    accepted_ = shownChoice();
    // The next keying opens the port chosen now. A transmission keyed on the old line ends
    // with it, and the window sending it is told so, rather than going on unkeyed.
    if (ptt_->keyed())
        emit pttClosed(QStringLiteral("Transmisión detenida: ha cambiado la forma de pasar a transmisión."));
    // keyed() has to be asked before this call, which unkeys and clears it.
    ptt_->closePort();
    close();
}

void TForm12::cancelClick() {
    loadChoice();
    close();
}

void TForm12::configureCatClick() {
    // Toggles the group, and adjustSize lets the dialog grow or shrink to fit it.
    rigGroup->setVisible(rigGroup->isHidden());
    adjustSize();
}

zel::cat::PttChoice TForm12::shownChoice() const {
    zel::cat::PttChoice c;
    // An unchecked group (-1) reads as Vox.
    c.means = zel::cat::PttMeans(std::clamp(transceiverIndex(), 0, 2));
    c.portName = ComboBox1->currentText().trimmed();
    // Any index but 1, including -1 for an empty box, means DTR.
    c.signal = ComboBox2->currentIndex() == 1 ? zel::cat::PttSignal::Rts : zel::cat::PttSignal::Dtr;
    return c;
}

bool TForm12::keyTransmitter(bool down, QString* error) {
    // Unkeying always reports success and drops only what the last key-down raised.
    if (!down) {
        ptt_->keyUp();
        return true;
    }
    // Keys with accepted_, so edits not yet accepted have no effect.
    return ptt_->keyDown(accepted_, error);
}

bool TForm12::keyingAwaitsRig() const {
    return ptt_->keyed() && ptt_->keyedMeans() == zel::cat::PttMeans::Cat;
}

void TForm12::setSerialLine(std::unique_ptr<zel::cat::SerialControlLine> line) {
    // Replacing ptt_ destroys the previous PttLine, which drops anything it still had raised.
    ptt_ = std::make_unique<zel::cat::PttLine>(std::move(line), catRigWhileUp);
}
