#pragma once
// The take-over of a version 1.6 installation's data: offered at start-up when one is registered on
// this machine, and started from 系统 > 升级1.6版本数据.

class QWidget;

// At start-up (the caller has found the registered installation and the settings row does not say the
// upgrade was done or declined): the question, then the upgrade dialog.
void OfferOldVersionTakeOver(QWidget* owner);

// The menu entry: right, upgrade word, the registered installation or, since nothing registers itself
// on this platform, a chosen db.mdb; then the upgrade dialog.
void OpenOldVersionUpgrade(QWidget* owner);
