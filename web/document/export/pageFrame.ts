// A source page as the writer lays it out: the page as the reader sees it (cropped, turned), the
// same frame the viewer's items are measured in, and the map from that frame back into the page's
// own space, where its content stream draws.
import { PDFArray, PDFName, PDFNumber, type PDFPage } from "pdf-lib";
import { compose, invertAffine, pageViewOf, uprightView, visibleBox, type Affine } from "../pdf/pageView";

export interface ReaderFrame {
  width: number;
  height: number;
  /**
   * From the frame, in PDF fashion (points, origin at the bottom-left corner the reader sees,
   * y upward), to the page's own space. Drawing under it comes out upright to the reader.
   */
  toPage: Affine;
}

function numbersOf(value: unknown): number[] | null {
  if (!(value instanceof PDFArray)) return null;
  const out: number[] = [];
  for (let i = 0; i < value.size(); i += 1) {
    const entry = value.lookup(i);
    out.push(entry instanceof PDFNumber ? entry.asNumber() : Number.NaN);
  }
  return out;
}

/** The page's frame, read the way the PDF renderer reads it (inherited boxes and turn included). */
export function readerFrameOf(page: PDFPage): ReaderFrame {
  const node = page.node;
  const box = visibleBox(numbersOf(node.MediaBox()), numbersOf(node.CropBox()));
  const rotate = node.Rotate();
  const unit = node.lookup(PDFName.of("UserUnit"));
  const view = pageViewOf(box, rotate instanceof PDFNumber ? rotate.asNumber() : 0, unit instanceof PDFNumber ? unit.asNumber() : 1);
  return { width: view.width, height: view.height, toPage: compose(invertAffine(view.transform), uprightView(view.height)) };
}
