#!/usr/bin/python3
# The reference readers for bench_workbook: the files it leaves in the folder
# FEE_BENCH_WORKBOOKS names, read in Python every cell by its value, as a
# streaming reader does (openpyxl in read-only mode for .xlsx, xlrd for .xls;
# Debian's python3-openpyxl and python3-xlrd). Prints each file's time
# (wall-clock and processor) and the process's highest resident size above
# its size before the read.
import os
import resource
import sys
import time


def resident_kb():
    with open('/proc/self/status') as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    rows = sum(1 for _ in book.worksheets[0].iter_rows(values_only=True))
    book.close()
    return rows


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    return sum(1 for r in range(sheet.nrows) for _ in [sheet.row_values(r)])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.environ.get('FEE_BENCH_WORKBOOKS', '')
    name = sys.argv[2]
    path = os.path.join(folder, name)
    before = resident_kb()
    start = time.monotonic()
    start_cpu = time.process_time()
    rows = read_xls(path) if name.endswith('.xls') else read_xlsx(path)
    seconds = time.monotonic() - start
    cpu_seconds = time.process_time() - start_cpu
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f'{name}: {rows} rows, {seconds:.2f} s ({cpu_seconds:.2f} s processor time), peak {(peak - before) / 1000:.1f} MB above the start')


if __name__ == '__main__':
    main()
