// The four setting objects of a port.
#include "serial/CPort.h"

// ---- TComTimeouts

void TComTimeouts::set(int& field, int value) {
    // Writing the value already held returns here, so the port is not asked to apply anything.
    if (field == value) return;
    field = value;
    // ApplyTimeouts receives no value, so the field must be stored first; if the call throws, the
    // new value stays in the field.
    if (comPort_) comPort_->ApplyTimeouts();
}

void TComTimeouts::SetReadInterval(int value) { set(readInterval_, value); }
void TComTimeouts::SetReadTotalMultiplier(int value) { set(readTotalMultiplier_, value); }
void TComTimeouts::SetReadTotalConstant(int value) { set(readTotalConstant_, value); }
void TComTimeouts::SetWriteTotalMultiplier(int value) { set(writeTotalMultiplier_, value); }
void TComTimeouts::SetWriteTotalConstant(int value) { set(writeTotalConstant_, value); }

// Copies from this object into dest. The target's comPort_ is left alone, so it stays attached to
// its own port, and that port is not told of the new values.
void TComTimeouts::AssignTo(TPersistent* dest) {
    auto* target = dynamic_cast<TComTimeouts*>(dest);
    if (!target) {
        // A null dest or one of another type fails the cast and is left to the base class.
        TPersistent::AssignTo(dest);
        return;
    }
    target->readInterval_ = readInterval_;
    target->readTotalMultiplier_ = readTotalMultiplier_;
    target->readTotalConstant_ = readTotalConstant_;
    target->writeTotalMultiplier_ = writeTotalMultiplier_;
    target->writeTotalConstant_ = writeTotalConstant_;
}

// ---- TComFlowControl

template <class T>
void TComFlowControl::set(T& field, T value) {
    if (field == value) return;
    field = value;
    apply();
}

// Shared by the single setters, which call it only on a change, and by SetFlowControl, which calls
// it every time.
void TComFlowControl::apply() {
    if (comPort_) comPort_->ApplyLineSettings();
}

// Derived from RTS control, CTS and the two XON/XOFF flags alone; DTR, DSR and the characters have
// no influence. The defaults give fcNone, while rtsEnable with the three flags off matches no
// preset and gives fcCustom.
TFlowControl TComFlowControl::FlowControl() const {
    if (controlRTS_ == rtsHandshake && outCTSFlow_ && !xonXoffIn_ && !xonXoffOut_) return fcHardware;
    if (controlRTS_ == rtsDisable && !outCTSFlow_ && xonXoffIn_ && xonXoffOut_) return fcSoftware;
    if (controlRTS_ == rtsDisable && !outCTSFlow_ && !xonXoffIn_ && !xonXoffOut_) return fcNone;
    return fcCustom;
}

void TComFlowControl::SetFlowControl(TFlowControl value) {
    // fcCustom leaves the fields as they are, so FlowControl() may still report a preset
    // afterwards.
    if (value != fcCustom) {
        // All four fields are cleared first so that no part of the previous preset survives: going
        // from fcHardware to fcSoftware drops the RTS handshake and CTS before both XON/XOFF flags
        // are set. Writing the fields directly, not through their setters, lets the port be asked
        // once, with the finished combination.
        controlRTS_ = rtsDisable;
        outCTSFlow_ = false;
        xonXoffIn_ = false;
        xonXoffOut_ = false;
        if (value == fcHardware) {
            controlRTS_ = rtsHandshake;
            outCTSFlow_ = true;
        } else if (value == fcSoftware) {
            xonXoffIn_ = true;
            xonXoffOut_ = true;
        }
    }
    // Re-applied whatever the value, also when nothing changed.
    apply();
}

// A single change can move the reported preset: clearing CTS under fcHardware leaves rtsHandshake
// alone, which reads as fcCustom.
void TComFlowControl::SetOutCTSFlow(bool value) { set(outCTSFlow_, value); }
void TComFlowControl::SetOutDSRFlow(bool value) { set(outDSRFlow_, value); }
void TComFlowControl::SetControlDTR(TDTRFlowControl value) { set(controlDTR_, value); }
void TComFlowControl::SetControlRTS(TRTSFlowControl value) { set(controlRTS_, value); }
void TComFlowControl::SetXonXoffOut(bool value) { set(xonXoffOut_, value); }
void TComFlowControl::SetXonXoffIn(bool value) { set(xonXoffIn_, value); }
void TComFlowControl::SetDSRSensitivity(bool value) { set(dsrSensitivity_, value); }
void TComFlowControl::SetTxContinueOnXoff(bool value) { set(txContinueOnXoff_, value); }
void TComFlowControl::SetXonChar(char value) { set(xonChar_, value); }
void TComFlowControl::SetXoffChar(char value) { set(xoffChar_, value); }

void TComFlowControl::AssignTo(TPersistent* dest) {
    auto* target = dynamic_cast<TComFlowControl*>(dest);
    if (!target) {
        TPersistent::AssignTo(dest);
        return;
    }
    // The preset needs no copy of its own, since the target derives it from these fields.
    target->outCTSFlow_ = outCTSFlow_;
    target->outDSRFlow_ = outDSRFlow_;
    target->controlDTR_ = controlDTR_;
    target->controlRTS_ = controlRTS_;
    target->xonXoffOut_ = xonXoffOut_;
    target->xonXoffIn_ = xonXoffIn_;
    target->dsrSensitivity_ = dsrSensitivity_;
    target->txContinueOnXoff_ = txContinueOnXoff_;
    target->xonChar_ = xonChar_;
    target->xoffChar_ = xoffChar_;
}

// ---- TComParity

template <class T>
void TComParity::set(T& field, T value) {
    if (field == value) return;
    field = value;
    // Parity shares the port's line settings call with flow control, not a separate one.
    if (comPort_) comPort_->ApplyLineSettings();
}

void TComParity::SetBits(TParityBits value) { set(bits_, value); }
void TComParity::SetCheck(bool value) { set(check_, value); }
void TComParity::SetReplace(bool value) { set(replace_, value); }
void TComParity::SetReplaceChar(char value) { set(replaceChar_, value); }

void TComParity::AssignTo(TPersistent* dest) {
    auto* target = dynamic_cast<TComParity*>(dest);
    if (!target) {
        TPersistent::AssignTo(dest);
        return;
    }
    // As with the other setting objects, only values are copied, never the link to the port.
    target->bits_ = bits_;
    target->check_ = check_;
    target->replace_ = replace_;
    target->replaceChar_ = replaceChar_;
}

// ---- TComBuffer

void TComBuffer::set(int& field, int value) {
    // The comparison uses the requested size before rounding. With 1024 stored, asking for 1025
    // passes this test, stores 1024 again and still calls ApplyBufferSizes. A size of 1 becomes 0,
    // while zero and negative sizes are stored unchanged.
    if (field == value) return;
    // The driver takes even sizes.
    field = value > 0 && value % 2 == 1 ? value - 1 : value;
    if (comPort_) comPort_->ApplyBufferSizes();
}

void TComBuffer::SetInputSize(int value) { set(inputSize_, value); }
void TComBuffer::SetOutputSize(int value) { set(outputSize_, value); }

void TComBuffer::AssignTo(TPersistent* dest) {
    auto* target = dynamic_cast<TComBuffer*>(dest);
    if (!target) {
        TPersistent::AssignTo(dest);
        return;
    }
    // Sizes are copied as stored, without passing through the rounding in set.
    target->inputSize_ = inputSize_;
    target->outputSize_ = outputSize_;
}
