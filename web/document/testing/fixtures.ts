import { PDFDocument, StandardFonts } from "pdf-lib";

/** A PNG of the given size, filled with one colour, made by the engine's own encoder. */
export async function pngBytes(width: number, height: number, color = "#c33"): Promise<Uint8Array> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = color;
  ctx.fillRect(0, 0, width, height);
  const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
  return new Uint8Array(await blob.arrayBuffer());
}

export async function jpegBytes(width: number, height: number): Promise<Uint8Array> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  canvas.getContext("2d")!.fillRect(0, 0, width, height);
  const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/jpeg", 0.8));
  return new Uint8Array(await blob.arrayBuffer());
}

/** How dark a canvas is: the share of its pixels that are not near white. */
export function ink(canvas: HTMLCanvasElement): number {
  const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
  let dark = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i]! < 128) dark++;
  return dark / (data.length / 4);
}

/** A PDF whose pages carry their number in large text, so a rendering is not blank. */
export async function pdfBytes(pages: number, size: [number, number] = [595, 842]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let i = 0; i < pages; i++) {
    const page = pdf.addPage(size);
    page.drawText(`Page ${i + 1}`, { x: 40, y: size[1] - 120, size: 64, font });
  }
  return pdf.save();
}

export function fileOf(bytes: Uint8Array, name: string, type = ""): File {
  return new File([bytes as Uint8Array<ArrayBuffer>], name, { type });
}

export function dataUrlOf(bytes: Uint8Array, type: string): Promise<string> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.readAsDataURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }));
  });
}

/** Natural size of a Base64 PNG or JPEG, decoded by the engine. */
export async function decodedSize(base64: string, type = "image/png"): Promise<{ width: number; height: number }> {
  const image = new Image();
  image.src = `data:${type};base64,${base64}`;
  await image.decode();
  return { width: image.naturalWidth, height: image.naturalHeight };
}
