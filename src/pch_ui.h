// Precompiled headers of the windows.
#pragma once
#include "pch_core.h"
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QWidget>
