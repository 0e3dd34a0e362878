#!/usr/bin/env bash
# Text road figures on a 300-page text PDF in Node with the real pdf.js: line building per page
# against pdf.js's own text content and operator list of the same page, measured in one run.
# Usage: bash bench/text_road.sh [pages]
set -eu
cd "$(dirname "$0")/../web"
uptime
PAGES="${1:-300}" nice node --input-type=module -e "
import { createJiti } from 'jiti';
await createJiti(process.cwd() + '/').import('./document/pdf/textRoad.figures.ts');"
