// Figures of the translated-PDF export (run by bench/pdf_export.sh, not by the tests): a 100-page
// PDF with 20 Korean items a page, exported with one subset TrueType font fetched (once) from a
// local server, against pdf-lib's own load + embed of the same font + save of the same document
// with nothing drawn, measured alternately in one run. The font bytes stay in the download cache
// and their parse in the writer's fontkit for the page's life, as in the program; the figure of a
// page's first export (download from the local server and parse included) is printed as well.
import { PDFDocument, StandardFonts } from "pdf-lib";
import { exportTranslatedPdf } from "./writer";
import fontkit from "@pdf-lib/fontkit";
import { clearFontCache, fetchFontBytes } from "./fonts";
import { startFontServer } from "./testing/fontServer";
import type { ExportItem } from "./types";

const PAGES = Number(process.env.PAGES ?? 100);
const ITEMS = 20;
const ROUNDS = Number(process.env.ROUNDS ?? 9);
const KOREAN = ["번역된 문장이 원래 자리에 들어갑니다", "표와 그림 사이의 설명 글입니다", "다음 쪽으로 이어지는 긴 문단의 한 줄", "글꼴은 필요한 글자만 담아 넣습니다"];

async function makePdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 0; p < PAGES; p += 1) {
    const page = pdf.addPage([612, 792]);
    for (let r = 0; r < ITEMS; r += 1) page.drawText(`Source line ${r + 1} of page ${p + 1} in English`, { x: 60, y: 792 - (60 + r * 34) - 12, size: 11, font });
  }
  return pdf.save();
}

function itemsOf(): ExportItem[] {
  const items: ExportItem[] = [];
  for (let p = 1; p <= PAGES; p += 1) {
    for (let r = 0; r < ITEMS; r += 1) {
      items.push({ pageNum: p, x: 60, y: 60 + r * 34, w: 480, h: 16, text: `${KOREAN[(p + r) % KOREAN.length]} ${p}-${r + 1}`, fontSize: 11, original: "Source line" });
    }
  }
  return items;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

const server = await startFontServer();
const fontUrl = `${server.base}/fonts/NanumGothic.ttf`;
const input = await makePdf();
const items = itemsOf();
const fontBytes = await fetchFontBytes(fontUrl);

/** Wall time, and the process's processor time (less disturbed by a busy machine). */
function clock() {
  const wall = performance.now();
  const cpu = process.cpuUsage();
  return () => ({ ms: performance.now() - wall, cpuMs: (() => { const d = process.cpuUsage(cpu); return (d.user + d.system) / 1000; })() });
}

async function floor(): Promise<{ ms: number; cpuMs: number; size: number }> {
  const stop = clock();
  const doc = await PDFDocument.load(input.slice(), { updateMetadata: false });
  doc.registerFontkit(fontkit);
  await doc.embedFont(fontBytes, { subset: true });
  const out = await doc.save();
  return { ...stop(), size: out.length };
}

async function exported(): Promise<{ ms: number; cpuMs: number; size: number; leftOut: number }> {
  const stop = clock();
  const result = await exportTranslatedPdf(input, items, { targetLang: "KO", fontUrls: [fontUrl] });
  return { ...stop(), size: result.bytes.length, leftOut: result.leftOut };
}

await floor();
await exported();
const floors: number[] = [];
const exports: number[] = [];
const floorCpu: number[] = [];
const exportCpu: number[] = [];
let last = { size: 0, leftOut: 0 };
let floorSize = 0;
for (let i = 0; i < ROUNDS; i += 1) {
  const f = await floor();
  floors.push(f.ms);
  floorCpu.push(f.cpuMs);
  floorSize = f.size;
  const e = await exported();
  exports.push(e.ms);
  exportCpu.push(e.cpuMs);
  last = e;
}
// Cold: the font downloaded again (from the local server) and parsed, as in a page's first export.
const colds: number[] = [];
for (let i = 0; i < 3; i += 1) {
  clearFontCache();
  colds.push((await exported()).ms);
}
await server.close();
const cold = median(colds);
const f = median(floors);
const e = median(exports);
console.log(`pages ${PAGES}, items ${items.length}, rounds ${ROUNDS}`);
console.log(`floor (load + embed font + save, nothing drawn): ${f.toFixed(0)} ms median, output ${(floorSize / 1024).toFixed(0)} KB`);
console.log(`export (${items.length} items drawn):              ${e.toFixed(0)} ms median, output ${(last.size / 1024).toFixed(0)} KB, left out ${last.leftOut}`);
console.log(`ratio export/floor: ${(e / f).toFixed(2)} wall, ${(median(exportCpu) / median(floorCpu)).toFixed(2)} processor time (goal <= 2); font cached and parsed once per page life`);
console.log(`first export of a page life (download + parse): ${cold.toFixed(0)} ms median, ratio ${(cold / f).toFixed(2)}`);
console.log(`output size vs input: ${(last.size / input.length).toFixed(2)} (input ${(input.length / 1024).toFixed(0)} KB)`);
