// Crops an image payload to a rectangle of its pixels on a canvas and encodes the part as PNG.
function mimeOf(b64: string): string {
  if (b64.startsWith("/9j/")) return "image/jpeg";
  if (b64.startsWith("UklGR")) return "image/webp";
  if (b64.startsWith("R0lGOD")) return "image/gif";
  return "image/png";
}

function decode(b64: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("img load fail"));
    image.src = `data:${mimeOf(b64)};base64,${b64}`;
  });
}

export async function cropImageB64(b64: string, rect: { x: number; y: number; w: number; h: number }): Promise<string> {
  const image = await decode(b64);
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(rect.w));
  canvas.height = Math.max(1, Math.round(rect.h));
  const context = canvas.getContext("2d");
  if (context === null) throw new Error("img load fail");
  context.drawImage(image, rect.x, rect.y, rect.w, rect.h, 0, 0, canvas.width, canvas.height);
  const dataUrl = canvas.toDataURL("image/png");
  return dataUrl.slice(dataUrl.indexOf(",") + 1);
}
