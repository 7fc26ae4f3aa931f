#pragma once
#include "project/workbook/Workbook.h"

namespace phv::workbook {

class XlsxWorkbook : public Workbook
{
public:
    XlsxWorkbook() : Workbook(Format::Xlsx) {}
    bool load(const QString& path) override;
    bool save(const QString& path) override;
};

} // namespace phv::workbook
