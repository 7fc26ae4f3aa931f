/*
 * Ties the XLS format to the common workbook interface through load and save.
 */
#pragma once
#include "project/workbook/Workbook.h"

namespace phv::workbook {

class XlsWorkbook : public Workbook
{
public:
    XlsWorkbook() : Workbook(Format::Xls) {}
    bool load(const QString& path) override;
    bool save(const QString& path) override;
};

} // namespace phv::workbook
