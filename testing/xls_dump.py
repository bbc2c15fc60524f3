#!/usr/bin/env python3
# Reads a workbook with xlrd and prints what a reader sees, one line per
# cell: row, column, cell type, value, number format text, font name, bold,
# italic, underline, strike-out, colour index, height in twips (tab
# separated; texts have tabs, newlines and backslashes escaped). The first
# line names the sheet and its size. Exit status 3 when xlrd is missing.
import sys

try:
    import xlrd
except ImportError:
    sys.exit(3)


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main(path, out_path):
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    sheet = book.sheet_by_index(0)
    kinds = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
             xlrd.XL_CELL_BLANK: "blank", xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error",
             xlrd.XL_CELL_DATE: "date"}
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("sheet\t%s\t%d\t%d\n" % (esc(sheet.name), sheet.nrows, sheet.ncols))
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                font = book.font_list[xf.font_index]
                value = esc(cell.value) if cell.ctype == xlrd.XL_CELL_TEXT else (
                    repr(float(cell.value)) if cell.ctype == xlrd.XL_CELL_NUMBER else "")
                out.write("%d\t%d\t%s\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\n" % (
                    r, c, kinds.get(cell.ctype, "?"), value, esc(fmt), esc(font.name), font.bold,
                    font.italic, font.underline_type, font.struck_out, font.colour_index, font.height))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
