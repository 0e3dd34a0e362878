#!/usr/bin/env bash
# Translated-PDF export figures in Node: a 100-page PDF with 20 Korean items a page and one subset
# TrueType font, against pdf-lib's own save of the same document with the font embedded and
# nothing drawn, measured in one run.
# Usage: bash bench/pdf_export.sh [pages]
set -eu
cd "$(dirname "$0")/../web"
uptime
PAGES="${1:-100}" nice node --input-type=module -e "
import { createJiti } from 'jiti';
await createJiti(process.cwd() + '/').import('./document/export/pdfExport.figures.ts');"
