; A .COM that writes MARK, a colon and its command tail to OUT.TXT in its
; working directory, then ends with return code CODE (1 when OUT.TXT cannot
; be made, on a read-only drive for example). Build with
;   nasm -f bin -DMARK='"name"' -DCODE=n -o NAME.COM mark.asm
org 100h
        mov ah, 3Ch             ; create OUT.TXT
        xor cx, cx
        mov dx, out_name
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 40h             ; the mark and the colon
        mov cx, mark_end - mark
        mov dx, mark
        int 21h
        mov ah, 40h             ; the tail: its length at 80h, its text at 81h
        xor cx, cx
        mov cl, [80h]
        mov dx, 81h
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h | CODE
        int 21h
.failed:
        mov ax, 4C01h
        int 21h

out_name db 'OUT.TXT', 0
mark    db MARK, ':'
mark_end:
