// Marked regions are kept in the viewer's units: image pixels on an image page, PDF points on a
// PDF page, CSS pixels of the viewer in live mode. The image sent with them is the uploaded image,
// the PDF page rendered at 2 pixels per point, or a capture in physical screen pixels, so the
// regions are brought into the pixels of that image before they travel with it (as the partial
// re-translation does with its areas).
import type { SearchRegion } from "../../shell/commands";
import type { MarkedRegion } from "../../document/viewer/regionsSlice";

export type ImageSource = "image-page" | "pdf-page" | "live-capture";

/** The factor from the viewer's units to the pixels of the image sent. */
export function regionScale(source: ImageSource, devicePixelRatio: number): number {
  if (source === "pdf-page") return 2;
  if (source === "live-capture") return Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return 1;
}

/** The regions as the search sends them: {x, y, w, h, kind} in the image's pixels, in list order. */
export function searchRegions(regions: readonly MarkedRegion[], scale: number): SearchRegion[] {
  return regions.map((r) => ({ x: r.x * scale, y: r.y * scale, w: r.w * scale, h: r.h * scale, kind: r.kind }));
}
