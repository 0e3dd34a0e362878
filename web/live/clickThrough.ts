// Click-through coordination of live mode. While live mode keeps the main window click-through,
// a dialog of the page must first make the window take the pointer again.

/**
 * Awaited by the confirm, choice and translate-setup dialogs before they open. Never rejects.
 * Until live mode lands there is no click-through to undo, so it resolves at once.
 */
export async function ensureClickThroughOffForDialog(): Promise<void> {}
