// Loading several files, or one zip archive, at once: refusals, image groups, zip entries, and the
// error notice at the end. Members of one load are handled strictly one after another.
import type { TxFunction } from "../../shell/i18n";
import { kindOfFile, uploadRefusal, type UploadRefusal } from "./fileKind";
import type { GroupEntry, GroupPicture } from "./imageGroup";
import { dataUrlOfBytes, imageTypeOf, readAsDataUrl } from "./imageData";
import { fileErrorNotice, uploadTexts } from "./texts";
import { readZipEntries, type ZipEntry } from "./zipEntries";

interface Ingested {
  fileId: string;
  firstPageId: string;
}

export interface LoadFilesDeps {
  tx: TxFunction;
  confirmAction(message: string, options?: { title?: string; confirmLabel?: string; cancelLabel?: string }): Promise<boolean>;
  chooseOption(
    message: string,
    options: readonly { label: string; value: string; primary?: boolean }[],
    extra?: { title?: string },
  ): Promise<string | null>;
  ingestImageDataUrl(dataUrl: string, fileName: string): Promise<Ingested | null>;
  /** Reads each entry when its turn comes; see the slice's operation. */
  ingestImagesAsGroup(
    entries: readonly GroupEntry[],
    groupName: string | ((readable: number) => string),
    onFirstPage?: (pageId: string) => void,
  ): Promise<(Ingested & { failedNames: string[]; unreadableNames: string[] }) | null>;
  ingestPdfBuffer(bytes: Uint8Array, fileName: string): Promise<Ingested | null>;
  /** Switches the viewer to the page grid (after a zip is accepted). */
  showGrid(): void;
  /**
   * Makes the first page added current: as soon as a long group has its first page in, and once
   * more when all members are in, before the error notice.
   */
  showFirstPage(pageId: string): void;
}

const REFUSAL_TEXT: Record<UploadRefusal, (tx: TxFunction) => string> = {
  "several-zips": uploadTexts.severalZips,
  "zip-with-others": uploadTexts.zipWithOthers,
  "pdf-with-images": uploadTexts.pdfWithImages,
};

async function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

/** Loads the files; resolves with the first page added, or null when none was. */
export async function loadFiles(files: readonly File[], deps: LoadFilesDeps): Promise<string | null> {
  const { tx } = deps;
  const kinds = files.map(kindOfFile);
  const refusal = uploadRefusal(kinds);
  if (refusal !== null) {
    const ok = uploadTexts.ok(tx);
    await deps.confirmAction(REFUSAL_TEXT[refusal](tx), { title: uploadTexts.refusalTitle(tx), confirmLabel: ok, cancelLabel: ok });
    return null;
  }

  const errors: string[] = [];
  let firstPageId: string | null = null;
  const added = (result: Ingested | null) => {
    if (firstPageId === null && result && result.firstPageId !== "") firstPageId = result.firstPageId;
  };
  // A group's first page, shown while the rest of it loads, when nothing was added before it.
  const showEarly = (pageId: string) => {
    if (firstPageId === null) deps.showFirstPage(pageId);
  };

  const images = files.filter((_, i) => kinds[i] === "image");
  if (images.length >= 2) {
    const entries = images.map((image) => ({
      name: image.name,
      picture: async () => ({ dataUrl: await readAsDataUrl(image), blob: image }),
    }));
    const group = await deps.ingestImagesAsGroup(
      entries,
      (readable) => uploadTexts.imageGroupName(tx, readable),
      showEarly,
    );
    if (group) {
      errors.push(...group.unreadableNames, ...group.failedNames);
      added(group);
    }
  }

  const rest = files.filter((_, i) => kinds[i] !== "image");
  if (images.length === 1) rest.push(images[0]!);
  for (const file of rest) {
    const kind = kindOfFile(file);
    if (kind === "pdf") {
      let result: Ingested | null = null;
      try {
        result = await deps.ingestPdfBuffer(await bytesOf(file), file.name);
      } catch {
        result = null;
      }
      if (result) added(result);
      else errors.push(file.name);
    } else if (kind === "image") {
      let result: Ingested | null = null;
      try {
        result = await deps.ingestImageDataUrl(await readAsDataUrl(file), file.name);
      } catch {
        result = null;
      }
      if (result) added(result);
      else errors.push(file.name);
    } else if (kind === "zip") {
      await loadZip(file, deps, errors, added, showEarly);
    } else {
      errors.push(file.name);
    }
  }

  if (firstPageId !== null) deps.showFirstPage(firstPageId);

  if (errors.length > 0) {
    console.warn(`[handleFilesLoaded] skipped ${errors.length} files:`, errors);
    const notice = fileErrorNotice(tx, errors);
    if (notice !== null) {
      const ok = uploadTexts.ok(tx);
      await deps.confirmAction(notice, { title: uploadTexts.errorTitle(tx), confirmLabel: ok, cancelLabel: ok });
    }
  }
  return firstPageId;
}

async function loadZip(
  file: File,
  deps: LoadFilesDeps,
  errors: string[],
  added: (result: Ingested | null) => void,
  showEarly: (pageId: string) => void,
): Promise<void> {
  const { tx } = deps;
  const zip = file.name;
  try {
    const contents = await readZipEntries(file, zip);
    errors.push(...contents.errors);
    const pdfs = contents.entries.filter((entry) => entry.kind === "pdf");
    const images = contents.entries.filter((entry) => entry.kind === "image");
    let kept: ZipEntry[];
    if (pdfs.length > 0 && images.length > 0) {
      const choice = await deps.chooseOption(
        uploadTexts.kindChoiceText(tx, zip, pdfs.length, images.length),
        [
          { label: uploadTexts.pdfsOnly(tx, pdfs.length), value: "pdf", primary: true },
          { label: uploadTexts.imagesOnly(tx, images.length), value: "image" },
          { label: uploadTexts.cancel(tx), value: "cancel" },
        ],
        { title: uploadTexts.kindChoiceTitle(tx) },
      );
      if (choice !== "pdf" && choice !== "image") {
        errors.push(uploadTexts.cancelled(tx, zip));
        return;
      }
      kept = choice === "pdf" ? pdfs : images;
    } else {
      kept = pdfs.length > 0 ? pdfs : images;
    }
    // Nothing loadable inside: the entries that were skipped are already on the error list.
    if (kept.length === 0) return;

    const isPdf = kept[0]!.kind === "pdf";
    const proceed = await deps.confirmAction(uploadTexts.zipConfirmText(tx, zip, kept.length, isPdf), {
      title: uploadTexts.zipConfirmTitle(tx),
      confirmLabel: uploadTexts.proceed(tx),
      cancelLabel: uploadTexts.cancel(tx),
    });
    if (!proceed) {
      errors.push(uploadTexts.cancelled(tx, zip));
      return;
    }
    deps.showGrid();

    if (isPdf) {
      for (const entry of kept) {
        let result: Ingested | null = null;
        try {
          result = await deps.ingestPdfBuffer(await entry.read(), `${zip}/${entry.name}`);
        } catch {
          result = null;
        }
        if (result) added(result);
        else errors.push(`${zip}/${entry.name}`);
      }
    } else if (kept.length === 1) {
      const entry = kept[0]!;
      const name = `${zip}/${entry.name}`;
      let result: Ingested | null = null;
      try {
        result = await deps.ingestImageDataUrl(await entryDataUrl(entry), name);
      } catch {
        result = null;
      }
      if (result) added(result);
      else errors.push(name);
    } else {
      const entries = kept.map((entry) => ({ name: `${zip}/${entry.name}`, picture: () => entryPicture(entry) }));
      const group = await deps.ingestImagesAsGroup(
        entries,
        (readable) => uploadTexts.zipImageGroupName(tx, zip, readable),
        showEarly,
      );
      if (group) {
        errors.push(...group.unreadableNames, ...group.failedNames);
        added(group);
      }
    }
  } catch (error) {
    console.error("[zip unpack]", zip, error);
    errors.push(zip);
  }
}

async function entryDataUrl(entry: ZipEntry): Promise<string> {
  return dataUrlOfBytes(await entry.read(), imageTypeOf(entry.name));
}

async function entryPicture(entry: ZipEntry): Promise<GroupPicture> {
  const type = imageTypeOf(entry.name);
  const { bytes, blob } = await entry.readWithBlob(type);
  return { dataUrl: await dataUrlOfBytes(bytes, type), blob };
}
