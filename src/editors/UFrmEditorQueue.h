#pragma once
// The viewer of one advanced-queuing queue: its queue table, type, comment, retries, retry delay,
// retention and whether enqueue and dequeue are enabled, as the dictionary reports them. It
// writes no queue DDL: its script is a fixed placeholder block (the queue is changed elsewhere),
// which Apply sends and the server refuses.

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
namespace UEditorControls { class TOwnerComboBox; }
namespace dac { class TOraQuery; }
namespace vcl { class TRadioGroup; }

class TFrmEditorQueue : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorQueue(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorQueue() override;

    static void Register();

    // ---- components
    QWidget* PanelQueue;
    UEditorControls::TOwnerComboBox* CBOwner;
    QLineEdit* EName;
    QComboBox* CBTableName;
    QPushButton* btnCreateQueueTable;
    QComboBox* CBQueueType;
    QLineEdit* EComment;
    QGroupBox* GroupBox1;
    QLineEdit* EMaxRetries;
    QLineEdit* EDelayRetries;
    QComboBox* CBDelayRetries;
    QLineEdit* ERetentionTime;
    QComboBox* CBRetentionTime;
    QCheckBox* CBForever;
    vcl::TRadioGroup* RGEnqueue;
    vcl::TRadioGroup* RGDequeue;
    dac::TOraQuery* QQueueInfo;

    void LoadUsers();
    void LoadData(bool bFirst) override;
    void GenerateSQL() override;
    void CBForeverClick();

    // A number of seconds as its edit and unit list show it: days, hours or minutes when it is a
    // whole number of them (0 is "0 days"), else seconds; a text that is no number as read, with
    // seconds. Unit is the index into "seconds", "minutes", "hours", "days".
    static void SecondsToText(const QString& Seconds, QString& Text, int& Unit);
};
