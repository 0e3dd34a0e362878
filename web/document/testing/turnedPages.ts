// One-page PDFs whose page is turned (/Rotate) or cropped (a CropBox off the origin), with one
// underlined line of text that reads upright to the reader, made with pdf-lib for the tests of
// the text road and of the export.
import { PDFDocument, StandardFonts, concatTransformationMatrix, degrees, rgb } from "pdf-lib";

export interface TurnedPage {
  name: string;
  rotate: 0 | 90 | 180 | 270;
  /** The page's CropBox [x1, y1, x2, y2]; none when absent. */
  crop?: [number, number, number, number];
  /** The page's content is turned by a `cm` of its own instead of the text's matrix. */
  turnedByCm?: boolean;
}

const OFFSET_CROP: [number, number, number, number] = [40, 60, 580, 760];

export const TURNED_PAGES: TurnedPage[] = [
  { name: "an upright page", rotate: 0 },
  { name: "/Rotate 90", rotate: 90 },
  { name: "/Rotate 180", rotate: 180 },
  { name: "/Rotate 270", rotate: 270 },
  { name: "a CropBox off the origin", rotate: 0, crop: OFFSET_CROP },
  { name: "a CropBox off the origin, /Rotate 90", rotate: 90, crop: OFFSET_CROP },
  { name: "a CropBox off the origin, /Rotate 270", rotate: 270, crop: OFFSET_CROP },
  { name: "/Rotate 90 with the content turned by cm", rotate: 90, turnedByCm: true },
];

/** Where each turn's line starts in the page's own space: inside the crop box, running inward. */
const START: Record<TurnedPage["rotate"], [number, number]> = { 0: [100, 600], 90: [300, 200], 180: [500, 300], 270: [300, 650] };

export const LINE_TEXT = "Turned page words";
export const LINE_SIZE = 20;

/** The page: 612 × 792 points, the line in Helvetica at 20 points, a 1-point stroke 2 points under its baseline. */
export async function turnedPagePdf(page: TurnedPage): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const p = pdf.addPage([612, 792]);
  p.setRotation(degrees(page.rotate));
  if (page.crop) p.setCropBox(page.crop[0], page.crop[1], page.crop[2] - page.crop[0], page.crop[3] - page.crop[1]);
  const width = font.widthOfTextAtSize(LINE_TEXT, LINE_SIZE);
  let [x, y] = START[page.rotate];
  let angle: number = page.rotate;
  if (page.turnedByCm) {
    // Local (lx, ly) → page (612 − ly, lx): a quarter turn to the left, as a landscape page
    // stored upright does it. The text itself is not turned within it.
    p.pushOperators(concatTransformationMatrix(0, 1, -1, 0, 612, 0));
    [x, y, angle] = [y, 612 - x, 0];
  }
  const rad = (angle * Math.PI) / 180;
  const along = [Math.cos(rad), Math.sin(rad)] as const;
  const down = [Math.sin(rad), -Math.cos(rad)] as const;
  p.drawText(LINE_TEXT, { x, y, size: LINE_SIZE, font, rotate: degrees(angle) });
  const from = { x: x + down[0] * 2, y: y + down[1] * 2 };
  p.drawLine({ start: from, end: { x: from.x + along[0] * width, y: from.y + along[1] * width }, thickness: 1, color: rgb(0, 0, 0) });
  return pdf.save();
}
