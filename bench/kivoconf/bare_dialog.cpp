// A bare dialog that sets as many label texts four times a second as
// kivoconf's main window and status page do, a few of them changing: the
// baseline for kivoconf's idle cost.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QGridLayout(&dialog);
    std::vector<QLabel*> labels;
    for (int i = 0; i < 51; ++i) {
        labels.push_back(new QLabel(QStringLiteral("0.000"), &dialog));
        layout->addWidget(labels.back(), i % 17, i / 17);
    }
    int tick = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++tick;
        for (size_t i = 0; i < labels.size(); ++i)
            labels[i]->setText(i < 4 ? QString::number(tick + static_cast<int>(i)) : QStringLiteral("0.000"));
    });
    timer.start(250);
    dialog.show();
    return app.exec();
}
