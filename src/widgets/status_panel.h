#pragma once
#include <QColor>
#include <QFrame>
#include <QString>

namespace rv::data {

// A captioned status panel with a progress fill ("flood", 0..100 %) drawn behind the caption,
// as the forms' status lines and the board's clock panel use it. A click on it emits Click().
class ElasticPanel final : public QFrame {
    Q_OBJECT
public:
    explicit ElasticPanel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int FloodPercent() const { return m_flood; }
    void setFloodPercent(int percent);   // clamped to 0..100
    QColor FloodColor() const { return m_floodColor; }
    void setFloodColor(const QColor &colour);
    Qt::Alignment CaptionAlignment() const { return m_align; }
    void setCaptionAlignment(Qt::Alignment align);

    QSize sizeHint() const override;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    int m_flood = 0;
    QColor m_floodColor;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
};

// Shows a short message in a status panel: the caption becomes the text, the panel floods for a
// moment while the system beep sounds beeps times. The text stays in the panel.
void DispElaMsg(ElasticPanel &panel, const QString &text, int beeps = 2);

} // namespace rv::data
