#include "entities/entity_holder_window.h"

#include "entities/table_view_model.h"
#include "platform/app_context.h"

#include <QTableView>
#include <QVBoxLayout>

TForm2* Form2 = nullptr;

namespace {
const QString kEntityFile = QStringLiteral("dxfile.dat");
const QString kDivisionFile = QStringLiteral("divisiones.csv");
const QString kClusterFile = QStringLiteral("dxclist.qdx");

QTableView* makeGrid(QWidget* parent, QAbstractItemModel* model, const QString& name) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}
} // namespace

TForm2::TForm2(zel::AppContext& ctx, QWidget* parent) : zel::HolderForm(parent), ctx_(ctx) {
    Form2 = this;
    setObjectName(QStringLiteral("Form2"));
    entitiesModel_ = new zel::TextTableModel(zel::kEntityFieldCount, this);
    clustersModel_ = new zel::TextTableModel(3, this);
    divisionsModel_ = new zel::TextTableModel(4, this);
    StringGrid1 = makeGrid(this, entitiesModel_, QStringLiteral("StringGrid1"));
    StringGrid2 = makeGrid(this, clustersModel_, QStringLiteral("StringGrid2"));
    StringGrid3 = makeGrid(this, divisionsModel_, QStringLiteral("StringGrid3"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addWidget(StringGrid3);
    layout->addWidget(StringGrid2);
    FormCreate();
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

void TForm2::FormCreate() {
    failures_.clear();
    const auto path = [this](const QString& name) {
        return ctx_.paths ? ctx_.paths->dataFile(name) : QString();
    };
    const auto entities = tables_.loadEntities(path(kEntityFile));
    if (!entities.ok)
        failures_ << QStringLiteral(
                         "No se ha podido cargar la tabla de entidades \"%1\": %2. Los indicativos no "
                         "mostrarán entidad, zonas, hora local ni distancia.")
                         .arg(kEntityFile, entities.error);
    const auto divisions = tables_.loadDivisions(path(kDivisionFile));
    if (!divisions.ok)
        failures_ << QStringLiteral("No se ha podido cargar la tabla de divisiones de 11 metros \"%1\": %2.")
                         .arg(kDivisionFile, divisions.error);
    cargadxcluster();
    if (!failures_.isEmpty() && ctx_.prompter)
        ctx_.prompter->message(failures_.join(QLatin1Char('\n')), zel::Prompter::Kind::Warning);
}

bool TForm2::cargadxcluster() {
    const QString file = ctx_.paths ? ctx_.paths->dataFile(kClusterFile) : QString();
    const auto clusters = tables_.loadClusters(file);
    if (!clusters.ok)
        failures_ << QStringLiteral("No se ha podido cargar la lista de clústeres \"%1\": %2.")
                         .arg(kClusterFile, clusters.error);
    showTables();
    return clusters.ok;
}

void TForm2::showTables() {
    // The models read the shared tables; a copy keeps them alive with the models.
    const zel::EntityTables t = tables_;
    entitiesModel_->setSource(t.entityRowCount(), [t](int r, int c) { return t.entityRow(r)[c]; });
    divisionsModel_->setSource(t.divisionRowCount(), [t](int r, int c) { return t.divisionRow(r)[c]; });
    clustersModel_->setSource(t.clusterRowCount() + 1, [t](int r, int c) {
        return r < t.clusterRowCount() ? t.clusterRow(r)[c] : QString();
    });
}
