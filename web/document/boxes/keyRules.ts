// What a key pressed anywhere in the window does to the boxes and pages. Pure: the caller reads
// the event and the state into the two records below and carries out the answer.

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  /** The keyboard focus is in an input element, a text area, a drop-down list or an editable element. */
  inField: boolean;
}

export interface KeyContext {
  hasCurrentPage: boolean;
  /** The current page has at least one selected box. */
  hasSelection: boolean;
  /** A confirm, choice, translate set-up, settings or PDF preview dialog is open. */
  dialogOpen: boolean;
  partialRetranslate: boolean;
  translating: boolean;
}

export type KeyAction = "deleteSelected" | "deletePage" | "deselect" | "undo" | null;

export function keyAction(press: KeyPress, ctx: KeyContext): KeyAction {
  if (press.inField) return null;
  const { key } = press;
  if (key === "Delete" || key === "Backspace") {
    if (ctx.hasSelection) return "deleteSelected";
    const mayDeletePage =
      key === "Delete" && ctx.hasCurrentPage && !ctx.dialogOpen && !ctx.partialRetranslate && !ctx.translating;
    return mayDeletePage ? "deletePage" : null;
  }
  if (key === "Escape") return ctx.hasSelection ? "deselect" : null;
  if ((key === "z" || key === "Z") && (press.ctrlKey || press.metaKey) && !press.shiftKey) return "undo";
  return null;
}

/** The element holding the keyboard focus takes typing of its own. */
export function isTextTarget(element: Element | null): boolean {
  if (!element) return false;
  const tag = element.tagName;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  return (element as HTMLElement).isContentEditable === true;
}

/** The user is typing: the focus, or the element a key went to, takes typing of its own. */
export function isTyping(event: Event): boolean {
  return isTextTarget(document.activeElement) || (event.target instanceof Element && isTextTarget(event.target));
}
