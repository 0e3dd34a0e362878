import type { CSSProperties, ReactNode } from "react";
import { AnimatePresence, motion } from "motion/react";

/**
 * The frame of the window-wide modal dialogs: a blurred backdrop that fades in and out, and a box
 * that grows in. A click on the backdrop calls `onBackdropClick`; clicks inside the box stay there.
 */
export function ModalBackdrop(props: {
  open: boolean;
  testId: string;
  boxTestId: string;
  zIndex: number;
  shade: number;
  onBackdropClick: () => void;
  boxClassName: string;
  boxStyle: CSSProperties;
  children: ReactNode;
}) {
  return (
    <AnimatePresence>
      {props.open && (
        <motion.div
          data-testid={props.testId}
          className="fixed inset-0 flex items-center justify-center"
          style={{ zIndex: props.zIndex, background: `rgba(0,0,0,${props.shade})`, backdropFilter: "blur(4px)", WebkitBackdropFilter: "blur(4px)" }}
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.15 }}
          onClick={props.onBackdropClick}
        >
          <motion.div
            data-testid={props.boxTestId}
            role="dialog"
            aria-modal="true"
            className={props.boxClassName}
            style={props.boxStyle}
            initial={{ scale: 0.96, y: 8 }}
            animate={{ scale: 1, y: 0 }}
            exit={{ scale: 0.96, y: 8 }}
            transition={{ duration: 0.18 }}
            onClick={(e) => e.stopPropagation()}
          >
            {props.children}
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
