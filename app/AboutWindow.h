#pragma once
// The About window, also the splash screen of start-up: the About picture on a white
// panel, the version text and a button that opens the maker's web site.

#include <QDialog>

struct AppContext;
class QLabel;

namespace phv::ui {

class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* VersionText = QT_POINTER_SIZE == 8 ? "v2.9p (64 bits)" : "v2.9p (32 bits)";

    AboutWindow(AppContext& context, QWidget* parent = nullptr);

    // Shown from the About button: modal until the close request, a click on the panel,
    // the picture or the version text, or a left click anywhere.
    void runModal();
    // Shown as the splash screen: non-modal and on top.
    void showAsSplash();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    AppContext& m_context;
};

} // namespace phv::ui
