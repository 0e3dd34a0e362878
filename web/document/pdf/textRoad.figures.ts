// Figures of the text road on a long text PDF (run by bench/text_road.sh, not by the tests): per
// page, the time pdf.js takes to give the text content and the operator list, against the time the
// road takes to build its lines from them (fragments, sort, merge, underlines, lines sent).
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import { extractHorizontalLines } from "./horizontalLines";
import type { Affine } from "./pageView";
import { linesToSend } from "./pdfTextItems";
import { fragmentsOf, mergeLines, sortFragments, type PdfTextItemInput } from "./textLines";

const PAGES = Number(process.env.PAGES ?? 300);
const ROWS = 45;

async function makePdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const regular = await pdf.embedFont(StandardFonts.Helvetica);
  const bold = await pdf.embedFont(StandardFonts.HelveticaBold);
  for (let p = 0; p < PAGES; p++) {
    const page = pdf.addPage([595, 842]);
    for (let r = 0; r < ROWS; r++) {
      const y = 800 - r * 17;
      const font = r % 7 === 0 ? bold : regular;
      page.drawText(`Row ${r + 1} of page ${p + 1}: left column words`, { x: 40, y, size: 11, font });
      page.drawText(`right column ${r} more text here`, { x: 320, y, size: 11, font: regular });
      if (r % 5 === 0) page.drawLine({ start: { x: 40, y: y - 1.5 }, end: { x: 250, y: y - 1.5 }, thickness: 0.8, color: rgb(0, 0, 0) });
    }
  }
  return pdf.save();
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

const bytes = await makePdf();
const doc = await getDocument({
  data: bytes.slice(),
  isEvalSupported: false,
  standardFontDataUrl: "node_modules/pdfjs-dist/standard_fonts/",
}).promise;
const floors: number[] = [];
const builds: number[] = [];
let lineCount = 0;
for (let n = 1; n <= doc.numPages; n++) {
  const page = await doc.getPage(n);
  const view = [...page.getViewport({ scale: 1 }).transform] as unknown as Affine;
  const t0 = performance.now();
  const content = await page.getTextContent();
  const opList = await page.getOperatorList();
  floors.push(performance.now() - t0);

  const items: PdfTextItemInput[] = [];
  for (const i of content.items as { str?: unknown; transform?: unknown; width?: number; fontName?: string }[]) {
    if (typeof i.str === "string" && Array.isArray(i.transform)) {
      items.push({ str: i.str, transform: i.transform as number[], width: i.width, fontName: i.fontName });
    }
  }
  const repeats = 20;
  const t1 = performance.now();
  let sent = 0;
  for (let k = 0; k < repeats; k++) {
    const segments = extractHorizontalLines(opList, view);
    const lines = mergeLines(sortFragments(fragmentsOf(items, view)));
    sent = linesToSend(lines, segments).sent.length;
  }
  builds.push((performance.now() - t1) / repeats);
  lineCount += sent;
  page.cleanup();
}
await doc.destroy();
const floor = median(floors);
const build = median(builds);
console.log(`pages ${PAGES}, lines ${lineCount}`);
console.log(`pdf.js getTextContent + getOperatorList per page, median: ${floor.toFixed(2)} ms`);
console.log(`line building per page, median: ${build.toFixed(3)} ms`);
console.log(`ratio: ${(build / floor).toFixed(3)} (goal <= 1.2)`);
