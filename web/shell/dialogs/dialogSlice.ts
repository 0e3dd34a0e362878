// The page's modal dialogs as one value: at most one is open, as {kind, id, ...what it shows}. The
// caller waiting for the answer is kept here in the closure, not in the state, so the state stays
// plain data. A dialog replaced by a newer one answers its caller as if dismissed.
import type { SliceCreator } from "../store";

export interface ConfirmView {
  title?: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
}

export interface ChoiceOption {
  label: string;
  value: string;
  primary?: boolean;
}

export interface ChoiceView {
  title?: string;
  message: string;
  options: ChoiceOption[];
}

export interface TranslateSetup {
  fileId: string;
  fromPage: number;
  toPage: number;
}

export interface TranslateSetupView {
  selectedFileId: string;
  fromPage: number;
  toPage: number;
  currentPageInFile: number;
}

export interface PdfPreviewView {
  /** The title: the name the result is downloaded under. */
  fileName: string;
  baseName: string;
  /** The translated PDF; null while it is being generated. */
  pdfBytes: Uint8Array | null;
}

/** Every dialog kind: what it shows and what it answers. */
export interface DialogKinds {
  confirm: { view: ConfirmView; answer: boolean };
  choice: { view: ChoiceView; answer: string | null };
  translateSetup: { view: TranslateSetupView; answer: TranslateSetup | null };
  pdfPreview: { view: PdfPreviewView; answer: null };
}

export type DialogKind = keyof DialogKinds;
export type DialogView<K extends DialogKind> = DialogKinds[K]["view"];
export type DialogAnswer<K extends DialogKind> = DialogKinds[K]["answer"];

export type OpenDialogOf<K extends DialogKind> = { kind: K; id: number } & DialogView<K>;
export type OpenDialog = { [K in DialogKind]: OpenDialogOf<K> }[DialogKind];

/** The answer of a dialog closed without a choice: cancel, the backdrop, Escape, or a newer dialog. */
export const DISMISSED: { [K in DialogKind]: DialogAnswer<K> } = {
  confirm: false,
  choice: null,
  translateSetup: null,
  pdfPreview: null,
};

export interface DialogSlice {
  openDialog: OpenDialog | null;
  /** Opens a dialog (after live mode's click-through is off) and resolves with its answer. */
  showDialog<K extends DialogKind>(kind: K, view: DialogView<K>): Promise<DialogAnswer<K>>;
  /** Changes what the open dialog of this kind shows; nothing when another kind is open. */
  updateDialog<K extends DialogKind>(kind: K, change: Partial<DialogView<K>>): void;
  /** Closes the open dialog of this kind and resumes its caller with the answer. */
  answerDialog<K extends DialogKind>(kind: K, answer: DialogAnswer<K>): void;
  /** Closes whatever dialog is open with its dismissed answer. */
  dismissDialog(): void;
}

/** The open dialog when it is of the given kind, else null (for the dialog components). */
export function dialogOfKind<K extends DialogKind>(open: OpenDialog | null, kind: K): OpenDialogOf<K> | null {
  return open !== null && open.kind === kind ? (open as unknown as OpenDialogOf<K>) : null;
}

export const createDialogSlice: SliceCreator<DialogSlice> = (set, get) => {
  let lastId = 0;
  let waiting: { id: number; resolve: (answer: unknown) => void } | null = null;

  function close(answer: unknown) {
    const caller = waiting;
    waiting = null;
    set({ openDialog: null });
    caller?.resolve(answer);
  }

  return {
    openDialog: null,

    showDialog: async <K extends DialogKind>(kind: K, view: DialogView<K>) => {
      await get().takePointerForDialog();
      return new Promise<DialogAnswer<K>>((resolve) => {
        const replaced = get().openDialog;
        if (replaced !== null) close(DISMISSED[replaced.kind]);
        const id = ++lastId;
        waiting = { id, resolve: resolve as (answer: unknown) => void };
        set({ openDialog: { ...view, kind, id } as OpenDialog });
      });
    },

    updateDialog: (kind, change) => {
      const open = get().openDialog;
      if (open === null || open.kind !== kind) return;
      set({ openDialog: { ...open, ...change, kind: open.kind, id: open.id } as OpenDialog });
    },

    answerDialog: (kind, answer) => {
      const open = get().openDialog;
      if (open === null || open.kind !== kind) return;
      close(answer);
    },

    dismissDialog: () => {
      const open = get().openDialog;
      if (open !== null) close(DISMISSED[open.kind]);
    },
  };
};
